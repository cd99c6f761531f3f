// The one clear result: conformant or not, after the levels, with the rule sets that were applied.

#include <algorithm>

#include "checks/checks.hpp"

namespace kolvaro::checks {

namespace {

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string level_text(Level level) {
    switch (level) {
        case Level::error:
            return "Fehler";
        case Level::warning:
            return "Warnung";
        case Level::information:
            return "Hinweis";
    }
    return "Fehler";
}

std::size_t ValidationResult::count(Level level) const {
    return not_listed.at_level[static_cast<std::size_t>(level)] +
           static_cast<std::size_t>(
               std::count_if(findings.begin(), findings.end(), [level](const Finding& f) { return f.level == level; }));
}

std::size_t ValidationResult::schema_errors_not_listed() const {
    const auto listed = static_cast<std::size_t>(
        std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.rule == "XSD"; }));
    return schema.errors > listed ? schema.errors - listed : 0;
}

std::string verdict_text(const ValidationResult& result) {
    if (!result.checked) return "Nicht geprüft: " + result.rule_set;
    std::string text = result.rule_set + ": " + (result.conformant ? "konform" : "nicht konform");
    // Errors the schema counted but did not list still count.
    const std::size_t errors = result.count(Level::error) + result.schema_errors_not_listed();
    const std::size_t warnings = result.count(Level::warning);
    const std::size_t notes = result.count(Level::information);
    if (errors > 0) text += " · " + counted(errors, "Fehler", "Fehler");
    if (warnings > 0) text += " · " + counted(warnings, "Warnung", "Warnungen");
    if (notes > 0) text += " · " + counted(notes, "Hinweis", "Hinweise");
    if (!result.families_not_checked.empty()) text += " · nicht vollständig geprüft";
    return text;
}

std::string rule_sets_text(const ValidationResult& result) {
    std::string text;
    for (const auto& set : result.rule_sets) {
        if (!text.empty()) text += " · ";
        text += set.name;
        if (!set.release.empty()) text += " " + set.release;
    }
    return text;
}

std::string schema_note(const ValidationResult& result) {
    if (!result.checked || !result.schema.checked || result.schema.valid) return {};
    return "Die Regeln wurden trotz Schemafehlern geprüft; ihre Ergebnisse können Folgefehler sein.";
}

}  // namespace kolvaro::checks
