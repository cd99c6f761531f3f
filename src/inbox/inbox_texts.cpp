#include "inbox/inbox_texts.hpp"

#include <algorithm>

#include "reader/dates.hpp"

namespace kolvaro::inbox {

namespace {

std::string with_comma(std::string text) {
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

}  // namespace

std::string date_text(const std::string& iso) {
    return iso.empty() ? std::string() : reader::format_date(iso);
}

std::string amount_text(const InboxEntry& entry) {
    if (entry.gross_value.is_number()) return with_comma(entry.gross_value.to_fixed(2));
    return entry.gross;
}

std::string discount_text(const std::optional<DiscountTerms>& discount) {
    if (!discount) return {};
    std::string text;
    if (!discount->percent.empty()) {
        text = with_comma(discount->percent) + " %";
    } else if (!discount->amount.empty()) {
        text = with_comma(discount->amount);
    } else {
        text = "Skonto";
    }
    if (!discount->until.empty()) text += " bis " + date_text(discount->until);
    if (!discount->amount_due_with_discount.empty())
        text += " (" + with_comma(discount->amount_due_with_discount) + ")";
    if (discount->expired) text += ", abgelaufen";
    return text;
}

std::string e_invoice_text(const InboxEntry& entry) {
    if (!entry.e_invoice) return {};
    return *entry.e_invoice ? "ja" : "nein";
}

std::string verdict_cell_text(const InboxEntry& entry) {
    const std::size_t count = entry.pdf_differences.size();
    if (count == 0) return entry.verdict;
    return entry.verdict + " · " + std::to_string(count) + (count == 1 ? " Abweichung" : " Abweichungen") + " PDF/XML";
}

std::string others_text(std::size_t attachments, std::size_t files) {
    std::string text;
    if (attachments > 0)
        text = std::to_string(attachments) + (attachments == 1 ? " weiterer Anhang" : " weitere Anhänge") +
               " ohne Rechnung";
    if (files > 0) {
        if (!text.empty()) text += " · ";
        text += std::to_string(files) + (files == 1 ? " weitere Datei" : " weitere Dateien") + " ohne Rechnung";
    }
    return text;
}

}  // namespace kolvaro::inbox
