#pragma once
// The crash log "Absturz-Protokoll.txt": exception entries and the native fault report. A normal
// start writes nothing; the log is kept to about MAX_LOG_BYTES with one old copy (log_files.hpp). Toolkit-free so that it is usable before the window exists and testable without one.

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

// Opens the process-wide handle (once), enables the native fault reporter and installs the hook
// for exceptions escaping main (std::terminate). Writes nothing unless the fault reporter cannot
// be enabled. Never throws.
std::filesystem::path install_crash_logging();

// The first line of a native fault report, with its line end: "[start time] Absturz von Kolvaro
// 1.6.0 (Zeit des Programmstarts)" - the start's time, since the clock cannot be read safely
// while the process dies. Set by install_crash_logging; empty before.
const char* fault_report_heading();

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
