/*
 * Shows the XML text of an invoice in a read-only, unwrapped plain text view that fills the whole
 * tab. Loading a document, reporting that there is no XML and clearing each replace the entire
 * content, so they can be called in any order and the last call decides what is seen.
 */
#include "app/raw_xml_tab.hpp"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/qt_text.hpp"

namespace kolvaro::app {
namespace {

QFont raw_text_font() {
    QFont font(QStringLiteral("Consolas"), 10);
    font.setStyleHint(QFont::Monospace);
    // QFontInfo describes the font actually found, not the one requested. If Consolas is missing
    // and its substitute is proportional, the system's fixed font steps in; it brings its own
    // size, so the 10 points are set again.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
    }
    return font;
}

}  // namespace

RawXmlTab::RawXmlTab(QWidget* parent) : QWidget(parent), view_(new QPlainTextEdit(this)) {
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    view_->setObjectName(QStringLiteral("raw_text"));
    // Has to precede the interaction flags, because setReadOnly() resets them and would drop the
    // keyboard selection.
    view_->setReadOnly(true);
    // Keyboard selection as well, so that long unwrapped lines can be followed without a
    // horizontal scroll bar.
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setFont(raw_text_font());
    // Works on a copy of the view's palette, so the colours not named here stay as they were.
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, QColor(0xFA, 0xFA, 0xFA));
    palette.setColor(QPalette::Text, QColor(0x1F, 0x29, 0x37));
    view_->setPalette(palette);
}

void RawXmlTab::populate_raw_xml(const reader::InvoiceDocument& document) {
    view_->setPlainText(to_qstring(document.xml_text()));
}

void RawXmlTab::show_no_xml() {
    view_->setPlainText(QStringLiteral("Diese PDF enthält keine eingebettete, lesbare Rechnungs-XML."));
}

void RawXmlTab::clear_raw_xml() { view_->clear(); }

// Returns whatever is displayed, including the notice from show_no_xml, so a non-empty result does
// not prove that there is XML.
QString RawXmlTab::text() const { return view_->toPlainText(); }

}  // namespace kolvaro::app
