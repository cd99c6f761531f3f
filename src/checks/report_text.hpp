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
// "Hinweis"), and the line of not_listed_text when some are not listed. Ends with a newline.
std::string report_text(const ValidationResult& result, const std::string& file_label);

// "Weitere 70.000 Befunde (69.000 Fehler, 1.000 Warnungen) sind nicht aufgeführt; aufgeführt sind
// die ersten 10.000." Empty when the result lists every finding.
std::string not_listed_text(const ValidationResult& result);

}  // namespace kolvaro::checks
