#include "inspect/validation_json.hpp"

#include <set>
#include <string>
#include <vector>

namespace kolvaro::inspect {

namespace {

const char* level_name(checks::Level level) {
    switch (level) {
        case checks::Level::error:
            return "error";
        case checks::Level::warning:
            return "warning";
        case checks::Level::information:
            return "information";
    }
    return "error";
}

// The ids of the findings that count as errors once the levels have spoken, sorted, unique.
std::vector<std::string> error_rules(const checks::ValidationResult& result) {
    const auto& not_listed = result.not_listed.rules_at_level[static_cast<std::size_t>(checks::Level::error)];
    std::set<std::string> ids(not_listed.begin(), not_listed.end());
    for (const auto& f : result.findings) {
        if (f.level == checks::Level::error) ids.insert(f.rule);
    }
    if (result.schema.checked && !result.schema.valid) ids.insert("XSD");
    return {ids.begin(), ids.end()};
}

std::vector<std::string> warning_rules(const checks::ValidationResult& result) {
    const auto& not_listed = result.not_listed.rules_at_level[static_cast<std::size_t>(checks::Level::warning)];
    std::set<std::string> ids(not_listed.begin(), not_listed.end());
    for (const auto& f : result.findings) {
        if (f.level == checks::Level::warning) ids.insert(f.rule);
    }
    return {ids.begin(), ids.end()};
}

}  // namespace

Json describe_validation(const checks::ValidationResult& result) {
    Json findings = Json::array();
    for (const auto& f : result.findings) {
        Json finding = {{"rule", f.rule},
                        {"severity", checks::severity_text(f.severity)},
                        {"level", level_name(f.level)},
                        {"message", f.message},
                        {"bt", f.business_terms},
                        {"path", f.path}};
        finding["line"] = f.line > 0 ? Json(f.line) : Json(nullptr);
        findings.push_back(std::move(finding));
    }
    Json rule_sets = Json::array();
    for (const auto& set : result.rule_sets) rule_sets.push_back({{"name", set.name}, {"release", set.release}});
    Json record;
    record["rule_set"] = result.rule_set;
    record["checked"] = result.checked;
    record["reason"] = result.checked ? Json(nullptr) : Json(result.reason);
    record["note"] = result.note.empty() ? Json(nullptr) : Json(result.note);
    record["conformant"] = result.conformant;
    record["rule_sets"] = std::move(rule_sets);
    record["schema"] = {{"checked", result.schema.checked},
                        {"valid", result.schema.valid},
                        {"errors", result.schema.errors},
                        {"name", result.schema.name},
                        {"reason", result.schema.checked ? Json(nullptr) : Json(result.schema.reason)}};
    record["e_invoice"] = {{"is_e_invoice", result.e_invoice.is_e_invoice}, {"reason", result.e_invoice.reason}};
    record["fatal"] = error_rules(result);
    record["warning"] = warning_rules(result);
    record["not_checked"] = result.families_not_checked;
    record["findings"] = std::move(findings);
    // Only when findings were cut (MAX_LISTED_FINDINGS); "fatal" and "warning" still name their
    // rules.
    if (result.not_listed.count() > 0) record["findings_not_listed"] = result.not_listed.count();
    return record;
}

}  // namespace kolvaro::inspect
