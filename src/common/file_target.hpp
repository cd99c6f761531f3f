#pragma once
// What every writer of a user-chosen file asks first, and how it names a failure in German.

#include <filesystem>
#include <string>
#include <system_error>

namespace kolvaro {

// Why `target` must not be replaced: it exists and is not a regular file (a folder, a device, a
// pipe or a socket, also behind a symbolic link). A writer that renames a finished file onto its
// target would otherwise turn a device into a file. Empty when the target is missing or a
// regular file. Asked again just before the rename, so that a target swapped meanwhile is caught.
std::string unwritable_target_reason(const std::filesystem::path& target);

// The German reason for an errno value of writing a file ("Keine Schreibberechtigung.").
std::string write_failure_reason(int error);
// The same for reading one ("Keine Leseberechtigung.").
std::string read_failure_reason(int error);
// Any other failure of the system ("Zugriff verweigert."), for errors without a clear direction.
std::string system_failure_reason(int error);

// The errno value an error code stands for (on Windows its portable equivalent): 0 for no error,
// EIO for one that has none.
int error_number(const std::error_code& code);

}  // namespace kolvaro
