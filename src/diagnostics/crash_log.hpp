#pragma once
// The crash log "Absturz-Protokoll.txt": start entry, exception entries and the native fault
// report. Toolkit-free so that it is usable before the window exists and testable without one.

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/log_files.hpp"

namespace kolvaro::diagnostics {

// In log_directory().
std::filesystem::path crash_diagnostic_path();

// "[YYYY-MM-DD HH:MM:SS]" in local time.
std::string log_time_stamp();

// Opens the process-wide handle (once), writes the start entry, enables the native fault
// reporter and installs the hook for exceptions escaping main (std::terminate). Never throws.
std::filesystem::path install_crash_logging();

// The report of an exception: its causes first (std::nested_exception), each as its captured
// stack (our own errors carry one) followed by "type: message". `trace` replaces the innermost
// exception's own frames when given.
std::string exception_report(const std::exception_ptr& error, const std::vector<std::string>* trace = nullptr);

// Appends "\n[time] label\n{report}" through a handle of its own. Never throws; returns the path.
std::filesystem::path append_exception_log(const std::string& label, const std::exception_ptr& error,
                                           const std::vector<std::string>* trace = nullptr);

// Enables signal handlers (Windows: an unhandled-exception filter) that write a backtrace onto
// the crash log's handle. Returns false and sets `error` when that is impossible.
bool enable_fault_reporter(int fd, std::string& error);

}  // namespace kolvaro::diagnostics
