#pragma once
// The "validation" object of a kolvaro-inspect record.

#include "checks/checks.hpp"
#include "inspect/describe.hpp"

namespace kolvaro::inspect {

// {"rule_set", "checked", "reason" (null when checked), "fatal": [rule ids, sorted, unique],
//  "warning": [...], "not_checked": [families], "findings": [{"rule", "severity" ("Fehler" |
//  "Warnung"), "message", "bt": [...], "path"}]}
Json describe_validation(const checks::ValidationResult& result);

}  // namespace kolvaro::inspect
