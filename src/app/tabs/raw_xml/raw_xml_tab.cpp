/*
 * Puts the XML of an invoice into a monospace view. prepare_raw_xml does the costly work without
 * touching a widget: it picks or makes the packed text and builds its line index. The tab then
 * moves bytes, skip and index into the view together, as they only fit each other.
 */
#include "app/tabs/raw_xml/raw_xml_tab.hpp"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QVBoxLayout>

#include "app/tabs/raw_xml/raw_xml_view.hpp"
#include "reader/xml_parse.hpp"

namespace kolvaro::app {
namespace {

QFont raw_text_font() {
    QFont font(QStringLiteral("Consolas"), 10);
    font.setStyleHint(QFont::Monospace);
    // QFontInfo tells what the system really matched, so a machine without Consolas ends up with
    // its own fixed font.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
    }
    return font;
}

}  // namespace

RawXmlTab::RawXmlTab(QWidget* parent) : QWidget(parent), view_(new RawXmlView(this)) {
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    view_->setObjectName(QStringLiteral("raw_text"));
    view_->setFont(raw_text_font());
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, QColor(0xFA, 0xFA, 0xFA));
    palette.setColor(QPalette::Text, QColor(0x1F, 0x29, 0x37));
    view_->setPalette(palette);
}

RawXmlText prepare_raw_xml(std::shared_ptr<const reader::InvoiceDocument> document) {
    RawXmlText prepared;
    if (auto decoded = reader::decode_xml_if_changed(document->xml_bytes, prepared.skip)) {
        prepared.packed = reader::PackedBytes::pack(*decoded);
        // Newly decoded text is packed from its first byte, so a skip meant for the document's
        // bytes must not be applied to it.
        prepared.skip = 0;
    } else {
        prepared.packed = document->xml_bytes;
    }
    // The starts count from the first byte after the skip, as the view expects.
    prepared.starts = line_starts(prepared.packed, prepared.skip);
    return prepared;
}

void RawXmlTab::populate_raw_xml(std::shared_ptr<const reader::InvoiceDocument> document) {
    populate_raw_xml(prepare_raw_xml(std::move(document)));
}

void RawXmlTab::populate_raw_xml(RawXmlText prepared) {
    view_->set_text(std::move(prepared.packed), prepared.skip, std::move(prepared.starts));
}

void RawXmlTab::show_no_xml() {
    view_->set_text("Diese PDF enthält keine eingebettete, lesbare Rechnungs-XML.");
}

void RawXmlTab::clear_raw_xml() {
    view_->clear();
}

QString RawXmlTab::text() const {
    return view_->text();
}

}  // namespace kolvaro::app
