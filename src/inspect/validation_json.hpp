#pragma once
// The "validation" object of a kolvaro-inspect record.

#include "checks/checks.hpp"
#include "inspect/describe.hpp"

namespace kolvaro::inspect {

// {"rule_set", "checked", "reason" (null when checked), "conformant",
//  "rule_sets": [{"name", "release"}] in the order they ran,
//  "schema": {"checked", "valid", "errors" (count), "name", "reason" (null when checked)},
//  "e_invoice": {"is_e_invoice", "reason"},
//  "fatal": [rule ids at level error, "XSD" for schema errors; sorted, unique],
//  "warning": [rule ids at level warning], "not_checked": [families],
//  "findings": [{"rule", "severity" ("Fehler" | "Warnung", the rule's own flag),
//                "level" ("error" | "warning" | "information"), "message", "bt": [...], "path",
//                "line" (null when unknown)}]}
Json describe_validation(const checks::ValidationResult& result);

}  // namespace kolvaro::inspect
