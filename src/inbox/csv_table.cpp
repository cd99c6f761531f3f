#include "inbox/csv_table.hpp"

#include "inbox/inbox_texts.hpp"

namespace kolvaro::inbox {

namespace {

bool is_plain_number(const std::string& text) {
    if (text.empty()) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    bool comma = false;
    for (; i < text.size(); ++i) {
        if (text[i] == ',' && !comma) {
            comma = true;
        } else if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string csv_field(const std::string& text, bool number) {
    std::string cell = text;
    if (!(number && is_plain_number(text)) && !cell.empty() &&
        (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@' || cell[0] == '\t' || cell[0] == '\r'))
        cell.insert(0, 1, '\'');
    if (cell.find_first_of(";\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string csv_table(const std::vector<const InboxEntry*>& rows,
                      const std::function<std::string(std::size_t order)>& first_copy) {
    std::string out = "\xEF\xBB\xBF";
    out +=
        "Herkunft;Verkäufer;Rechnungsnummer;Rechnungsdatum;Brutto;Währung;Fällig;Skonto;Prüfergebnis;"
        "E-Rechnung;Doppelt\r\n";
    for (const InboxEntry* row : rows) {
        const std::string duplicate = row->duplicate_of ? "Doppelt: " + first_copy(*row->duplicate_of) : std::string();
        const std::string cells[] = {csv_field(container_text(row->source.container)),
                                     csv_field(row->seller),
                                     csv_field(row->invoice_number),
                                     csv_field(date_text(row->issue_date)),
                                     csv_field(amount_text(*row), true),
                                     csv_field(row->currency),
                                     csv_field(date_text(row->due_date)),
                                     csv_field(discount_text(row->discount)),
                                     csv_field(verdict_cell_text(*row)),
                                     csv_field(e_invoice_text(*row)),
                                     csv_field(duplicate)};
        bool first = true;
        for (const std::string& cell : cells) {
            if (!first) out += ';';
            first = false;
            out += cell;
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace kolvaro::inbox
