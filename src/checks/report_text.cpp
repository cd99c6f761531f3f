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

// "630.003": thousands grouped with ".".
std::string count_text(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string not_listed_text(const ValidationResult& result) {
    const NotListed& rest = result.not_listed;
    if (rest.count() == 0) return {};
    std::string text = "Weitere " + count_text(rest.count()) + (rest.count() == 1 ? " Befund" : " Befunde");
    if (rest.fatal > 0 && rest.warnings > 0) {
        text += " (" + count_text(rest.fatal) + " Fehler, " + count_text(rest.warnings) +
                (rest.warnings == 1 ? " Warnung)" : " Warnungen)");
    }
    text += rest.count() == 1 ? " ist" : " sind";
    text += " nicht aufgeführt; aufgeführt sind die ersten " + count_text(result.findings.size()) + ".";
    return text;
}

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
    if (const std::string rest = not_listed_text(result); !rest.empty()) text += "\n" + rest + "\n";
    return text;
}

}  // namespace kolvaro::checks
