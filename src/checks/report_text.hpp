#pragma once
// The findings of one check as plain German text: what `kolvaro-inspect --check` prints and what
// a saved report holds.

#include <string>

#include "checks/checks.hpp"

namespace kolvaro::checks {

// A block that starts with "Datei: {file_label}" (left out when the label is empty), then the
// verdict ("Ergebnis: …"), the rule sets with their releases, whether the document is an
// E-Rechnung, the note on rules run despite schema errors, the families not checked, and then one
// entry per finding in the result's order, each led by its level ("Fehler", "Warnung",
// "Hinweis"). Ends with a newline.
std::string report_text(const ValidationResult& result, const std::string& file_label);

}  // namespace kolvaro::checks
