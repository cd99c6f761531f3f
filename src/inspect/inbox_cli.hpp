#pragma once
// kolvaro-inspect on folders and containers: one record per invoice found in a folder, a ZIP
// archive, a saved mail or an Outlook message (plain files as before), its check, or the inbox
// table as CSV.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kolvaro::inspect {

// One JSON line per invoice, with "container" and "duplicate_of"; a container or member that
// cannot be read gives an error record. Returns the exit status.
int describe_paths(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err);
// One German block per invoice and a summary line at the end.
int check_paths(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err);
// The inbox table as CSV into `target`.
int write_table(const std::string& target, const std::vector<std::string>& paths, std::ostream& err);

}  // namespace kolvaro::inspect
