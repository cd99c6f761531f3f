#include "inspect/validation_json.hpp"

namespace kolvaro::inspect {

Json describe_validation(const checks::ValidationResult& result) {
    Json findings = Json::array();
    for (const auto& f : result.findings) {
        findings.push_back({{"rule", f.rule},
                            {"severity", checks::severity_text(f.severity)},
                            {"message", f.message},
                            {"bt", f.business_terms},
                            {"path", f.path}});
    }
    Json record;
    record["rule_set"] = result.rule_set;
    record["checked"] = result.checked;
    record["reason"] = result.checked ? Json(nullptr) : Json(result.reason);
    record["fatal"] = result.fatal_rules();
    record["warning"] = result.warning_rules();
    record["not_checked"] = result.families_not_checked;
    record["findings"] = std::move(findings);
    // Only when findings were cut (MAX_LISTED_FINDINGS); "fatal" and "warning" still name their
    // rules.
    if (result.not_listed.count() > 0) record["findings_not_listed"] = result.not_listed.count();
    return record;
}

}  // namespace kolvaro::inspect
