#pragma once
// The panel of eleven read-only fields with the key data of the shown invoice, between the drop
// zone and the notebook. Every field reads "–" until a document is shown.

#include <array>
#include <string>
#include <string_view>

#include <QFrame>

#include "model/summary.hpp"

namespace kolvaro::app {

class SummaryValueField;

// The placeholder of a field without value.
inline constexpr std::string_view SUMMARY_PLACEHOLDER = "–";

// "{total} {currency}" when both are there, the amount alone without currency, empty without
// an amount. The amount stays as written.
std::string summary_total_text(std::string_view grand_total, std::string_view currency);

class SummaryPanel : public QFrame {
    Q_OBJECT

public:
    // The field keys, in the order of the panel.
    static constexpr std::array<std::string_view, 11> KEYS = {
        "format",        "number",        "date",     "seller",           "buyer",    "total",
        "delivery_note", "delivery_date", "due_date", "delivery_address", "e_invoice"};

    explicit SummaryPanel(QWidget* parent);

    // Every field from the summary, "–" for an empty text.
    void show_summary(const model::InvoiceSummary& summary);
    // A PDF without invoice XML: the format field says so, the others stay as they are.
    void show_no_xml();
    // Whether the document is an E-Rechnung: "ja – …" / "nein – …".
    void show_e_invoice(std::string_view text);
    // Every field back to "–".
    void reset();

    // Copies the field's whole text, unless it has no value; reports through value_copied.
    void copy_summary_value(std::string_view key);

    // The field's text; empty for a key that is not one of KEYS.
    QString value(std::string_view key) const;
    SummaryValueField* field(std::string_view key) const;

signals:
    void value_copied(const QString& value);

private:
    void set_value(std::string_view key, std::string_view text);

    std::array<SummaryValueField*, KEYS.size()> fields_{};
};

}  // namespace kolvaro::app
