#include "checks/report_text.hpp"

namespace kolvaro::checks {

namespace {

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

}  // namespace

std::string report_text(const ValidationResult& result, const std::string& file_label) {
    std::string text;
    if (!file_label.empty()) text += "Datei: " + file_label + "\n";
    if (!result.checked) {
        text += "Nicht geprüft: " + result.rule_set + "\n";
        if (!result.reason.empty()) text += result.reason + "\n";
        if (!result.e_invoice.reason.empty()) text += "E-Rechnung: " + e_invoice_text(result.e_invoice) + "\n";
        return text;
    }
    text += "Ergebnis: " + verdict_text(result) + "\n";
    if (!result.rule_sets.empty()) text += "Regelwerke: " + rule_sets_text(result) + "\n";
    if (!result.note.empty()) text += result.note + "\n";
    if (!result.e_invoice.reason.empty()) text += "E-Rechnung: " + e_invoice_text(result.e_invoice) + "\n";
    if (!result.schema.checked && !result.schema.reason.empty())
        text += "XML-Schema nicht geprüft: " + result.schema.reason + "\n";
    if (const std::string note = schema_note(result); !note.empty()) text += note + "\n";
    if (!result.families_not_checked.empty()) {
        text += "Nicht geprüft: " + joined(result.families_not_checked, ", ") + "\n";
    }
    if (const std::size_t more = result.schema_errors_not_listed(); more > 0) {
        text += "Weitere " + std::to_string(more) + " Schemafehler sind nicht einzeln aufgeführt.\n";
    }
    for (const auto& f : result.findings) {
        text += '\n';
        text += level_text(f.level);
        text += ' ';
        text += f.rule;
        text += ": ";
        text += f.message;
        text += '\n';
        std::string where;
        if (!f.business_terms.empty()) where += "Geschäftsbegriff: " + joined(f.business_terms, ", ");
        if (f.line > 0) {
            if (!where.empty()) where += " · ";
            where += "Zeile " + std::to_string(f.line);
        }
        if (!f.path.empty()) {
            if (!where.empty()) where += " · ";
            where += "Element: " + f.path;
        }
        if (!where.empty()) text += "  " + where + "\n";
    }
    return text;
}

}  // namespace kolvaro::checks
