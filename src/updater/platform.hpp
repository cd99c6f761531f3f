#pragma once
// The updater's few operating-system services; one source file per platform. Failures throw
// std::runtime_error with a short German text that names the system's reason.

#include <filesystem>
#include <string_view>

namespace kolvaro::updater::detail {

// Creates an empty file that did not exist, for the user only. False when the name is taken.
bool create_new_file(const std::filesystem::path& path);

// Makes a verified file runnable by its owner (nothing to do where the suffix decides).
void allow_running(const std::filesystem::path& path);

// Renames from to to, replacing a file of that name.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Starts the program directly with one argument: no shell, no inherited handles, not waited for.
// The argument must need no quoting (no blank, no quote).
void start_process(const std::filesystem::path& program, std::string_view argument);

}  // namespace kolvaro::updater::detail
