#pragma once
// The drop log "DragDrop-Protokoll.txt", beside the crash log. Every line is appended through a
// file opened and closed for it alone, so each stage is on disk before the next one starts.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace kolvaro::outlook_drop {

inline constexpr const char* DROP_LOG_FILE_NAME = "DragDrop-Protokoll.txt";

// In the crash log's folder (diagnostics::log_directory(): "Kolvaro" under %LOCALAPPDATA%, else the
// temporary directory). Computed anew at each call.
std::filesystem::path drop_log_path();

// Appends "[YYYY-MM-DD HH:MM:SS] " (local time, unless `timestamp` is false), the message and
// the platform's line end, creating missing folders. Failures are swallowed: a drop never
// fails because its log cannot be written.
void append_drop_log(const std::filesystem::path& log, std::string_view message, bool timestamp = true) noexcept;

// The kind of an error together with its message, as the logs show it: "type: message".
std::string error_detail(const std::exception& error);

}  // namespace kolvaro::outlook_drop
