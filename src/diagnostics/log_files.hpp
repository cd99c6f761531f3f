#pragma once
// Where the two logs live and how they are opened. The logs hold the paths of opened files, so
// outside Windows they live in a folder of the user's own that nobody else can read.

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace kolvaro::diagnostics {

// Windows: the folder "Kolvaro" under %LOCALAPPDATA%, the temporary directory when that is unset
// or empty. Elsewhere "kolvaro" in the user's state folder: $XDG_STATE_HOME when it is an
// absolute path, else ~/.local/state. Computed anew at each call.
std::filesystem::path log_directory();

// A log that has reached this size is moved aside when it is next opened: what is kept is the
// current file and one old copy, so that a log never fills the disk.
inline constexpr std::uintmax_t MAX_LOG_BYTES = 1'000'000;

// "Absturz-Protokoll.txt" -> "Absturz-Protokoll.1.txt": the one old copy, replaced at each turn.
std::filesystem::path previous_log_path(const std::filesystem::path& path);

// `path` (a file in log_directory()) opened for appending, created when missing, its folder too.
// A file of MAX_LOG_BYTES or more becomes previous_log_path() first (failures to do so ignored).
// Outside Windows the folder is made 0700 and the file 0600; the folder must be a directory and
// the file a regular file, both this user's own, and a symbolic link in either place is never
// followed. Null when any of that fails.
std::FILE* open_log_for_append(const std::filesystem::path& path);

// The file, created empty when missing, and its folder made private as open_log_for_append makes
// a log's: for the other files that name opened paths, such as the settings with the recent
// files. False when that fails.
bool make_private_file(const std::filesystem::path& path);

}  // namespace kolvaro::diagnostics
