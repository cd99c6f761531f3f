#include "app/window/summary_panel.hpp"

#include <algorithm>

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/window/qt_text.hpp"
#include "app/window/summary_value_field.hpp"
#include "app/window/window_style.hpp"
#include "text/long_numbers.hpp"

namespace kolvaro::app {
namespace {

struct Cell {
    const char* caption;
    int row, column, span;
};

// Same order as SummaryPanel::KEYS.
constexpr std::array<Cell, SummaryPanel::KEYS.size()> CELLS = {{
    {"Format", 0, 0, 1},
    {"Rechnungsnummer", 0, 1, 1},
    {"Rechnungsdatum", 0, 2, 1},
    {"Verkäufer", 0, 3, 1},
    {"Käufer / Rechnungsempfänger", 0, 4, 1},
    {"Bruttobetrag", 0, 5, 1},
    {"Lieferscheinnummer(n)", 1, 0, 3},
    {"Liefer-/Leistungsdatum", 1, 3, 2},
    {"Fälligkeitsdatum", 1, 5, 1},
    {"Lieferanschrift", 2, 0, 3},
    {"E-Rechnung", 2, 3, 3},
}};

constexpr int GRID_COLUMNS = 6;

std::size_t key_index(std::string_view key) {
    const auto found = std::find(SummaryPanel::KEYS.begin(), SummaryPanel::KEYS.end(), key);
    return static_cast<std::size_t>(found - SummaryPanel::KEYS.begin());
}

}  // namespace

std::string summary_total_text(std::string_view grand_total, std::string_view currency) {
    if (grand_total.empty()) {
        return {};
    }
    std::string total = text::shorten_long_numbers(grand_total);
    if (!currency.empty()) {
        total.append(" ").append(currency);
    }
    return total;
}

SummaryPanel::SummaryPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("summary_frame"));
    auto* const grid = new QGridLayout(this);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setSpacing(0);

    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        const Cell& cell = CELLS[i];
        auto* const box = new QWidget(this);
        auto* const layout = new QVBoxLayout(box);
        layout->setContentsMargins(4, 3, 4, 3);
        layout->setSpacing(2);

        auto* const caption = new QLabel(QString::fromUtf8(cell.caption), box);
        set_style_role(caption, ROLE_SUMMARY_CAPTION);
        layout->addWidget(caption, 0, Qt::AlignLeft);

        auto* const field = new SummaryValueField(box);
        field->setObjectName(to_qstring(KEYS[i]));
        field->setAccessibleName(QString::fromUtf8(cell.caption));
        set_style_role(field, ROLE_SUMMARY_VALUE);
        field->setText(to_qstring(SUMMARY_PLACEHOLDER));
        // The fields, not their texts, decide the panel's width: a long address must not widen
        // the window.
        field->setMinimumWidth(0);
        field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(field);
        fields_[i] = field;

        const std::string_view key = KEYS[i];
        connect(field, &SummaryValueField::copy_requested, this, [this, key] { copy_summary_value(key); });
        grid->addWidget(box, cell.row, cell.column, 1, cell.span);
    }
    for (int column = 0; column < GRID_COLUMNS; ++column) {
        grid->setColumnStretch(column, 1);
    }
}

void SummaryPanel::show_summary(const model::InvoiceSummary& summary) {
    set_value("format", summary.format_name);
    set_value("number", summary.invoice_number);
    set_value("date", summary.issue_date);
    set_value("seller", summary.seller);
    set_value("buyer", summary.buyer);
    set_value("total", summary_total_text(summary.grand_total, summary.currency));
    set_value("delivery_note", summary.delivery_note);
    set_value("delivery_date", summary.delivery_date);
    set_value("due_date", summary.due_date);
    set_value("delivery_address", summary.delivery_address);
}

void SummaryPanel::show_no_xml() {
    set_value("format", "PDF ohne Rechnungs-XML");
}

void SummaryPanel::show_e_invoice(std::string_view text) {
    set_value("e_invoice", text);
}

void SummaryPanel::reset() {
    for (const std::string_view key : KEYS) {
        set_value(key, {});
    }
}

void SummaryPanel::copy_summary_value(std::string_view key) {
    const QString text = value(key);
    if (text.isEmpty() || text == to_qstring(SUMMARY_PLACEHOLDER)) {
        return;
    }
    QClipboard* const clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    emit value_copied(text);
}

QString SummaryPanel::value(std::string_view key) const {
    const SummaryValueField* const shown = field(key);
    return shown ? shown->text() : QString();
}

SummaryValueField* SummaryPanel::field(std::string_view key) const {
    const std::size_t index = key_index(key);
    return index < fields_.size() ? fields_[index] : nullptr;
}

void SummaryPanel::set_value(std::string_view key, std::string_view text) {
    SummaryValueField* const shown = field(key);
    shown->setText(to_qstring(text.empty() ? SUMMARY_PLACEHOLDER : text));
    // A long value is read from its start, not from where the text happened to end.
    shown->setCursorPosition(0);
}

}  // namespace kolvaro::app
