#pragma once
// Temporary folders whose program is gone (the drop folder, the inbox's work folder). Such a
// folder holds a lock file with the id of the process that made it; a folder left behind by a
// crash or a kill is recognised by that id no longer running. Toolkit-free.

#include <cstddef>
#include <filesystem>

namespace kolvaro::app {

inline constexpr const char* DROP_FOLDER_PREFIX = "Kolvaro-Outlook-";
inline constexpr const char* FOLDER_LOCK = "kolvaro.pid";

// Writes the lock file of `folder` with this process's id. False when that failed.
bool write_folder_lock(const std::filesystem::path& folder);

// Removes, as far as possible, every folder in `directory` whose name begins with `prefix`
// (DROP_FOLDER_PREFIX, inbox::WORKSPACE_PREFIX), that is a real folder of this user (never a
// link), and whose lock file names a process that no longer runs. Folders without a readable lock
// file stay. Returns how many were removed. Never throws.
std::size_t remove_stale_folders(const std::filesystem::path& directory, const char* prefix) noexcept;

// Whether a process with this id runs now.
bool process_is_running(unsigned long id);
unsigned long current_process_id();

}  // namespace kolvaro::app
