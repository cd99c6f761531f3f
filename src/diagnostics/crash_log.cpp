#include "diagnostics/crash_log.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <typeinfo>

#include "common/error.hpp"
#include "common/stacktrace.hpp"
#include "common/version.hpp"

namespace kolvaro::diagnostics {
namespace {

#if defined(_WIN32)
constexpr const char* LINE_END = "\r\n";
#else
constexpr const char* LINE_END = "\n";
#endif

// The process-wide handle: opened once, never closed, so the fault reporter can write onto it
// while the process dies.
std::FILE* CRASH_LOG_HANDLE = nullptr;
std::terminate_handler previous_terminate = nullptr;
// Written into before the fault reporter is enabled, read only by it.
char FAULT_REPORT_HEADING[128] = "";

// Text lines in the platform's line end; every line reaches the file at once.
void write_lines(std::FILE* file, const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::fputs(line.c_str(), file);
        if (end == std::string::npos) {
            break;
        }
        std::fputs(LINE_END, file);
        std::fflush(file);
        start = end + 1;
    }
    std::fflush(file);
}

void on_terminate() {
    if (std::exception_ptr error = std::current_exception()) {
        append_exception_log("Unbehandelter Programmfehler", error);
    }
    // The default handling reports on stderr and aborts, as without the hook.
    if (previous_terminate != nullptr) {
        previous_terminate();
    }
    std::abort();
}

void append_report(std::string& out, const std::exception_ptr& error, const std::vector<std::string>* trace) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e); nested && nested->nested_ptr()) {
            append_report(out, nested->nested_ptr(), nullptr);
        }
        std::vector<std::string> frames;
        if (trace != nullptr) {
            frames = *trace;
        } else if (const auto* own = dynamic_cast<const kolvaro::Error*>(&e)) {
            frames = own->stack_frames();
        }
        if (!frames.empty()) {
            out += "Aufrufstapel (letzter Aufruf zuletzt):\n";
            // Outermost call first, the throw site last.
            for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
                out += "  " + *frame + "\n";
            }
        }
        out += demangle(typeid(e).name()) + ": " + e.what() + "\n";
    } catch (...) {
        out += "Unbekannte Ausnahme\n";
    }
}

}  // namespace

std::filesystem::path crash_diagnostic_path() {
    return log_directory() / "Absturz-Protokoll.txt";
}

std::string log_time_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    std::strftime(text, sizeof text, "[%Y-%m-%d %H:%M:%S]", &local);
    return text;
}

std::filesystem::path install_crash_logging() {
    const std::filesystem::path path = crash_diagnostic_path();
    if (CRASH_LOG_HANDLE == nullptr) {
        CRASH_LOG_HANDLE = open_log_for_append(path);
        if (CRASH_LOG_HANDLE == nullptr) {
            return path;
        }
        // Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string.
        std::string heading = log_time_stamp();
        heading.append(" Absturz von ")
            .append(APP_NAME)
            .append(" ")
            .append(APP_VERSION)
            .append(" (Zeit des Programmstarts)");
        std::snprintf(FAULT_REPORT_HEADING, sizeof FAULT_REPORT_HEADING, "%s%s", heading.c_str(), LINE_END);
        std::string reason;
        if (!enable_fault_reporter(fileno(CRASH_LOG_HANDLE), reason)) {
            std::string entry(1, '\n');
            entry.append(log_time_stamp()).append(" Der Absturzbericht konnte nicht eingerichtet werden: ");
            write_lines(CRASH_LOG_HANDLE, entry.append(reason).append("\n"));
        }
    }
    if (previous_terminate == nullptr) {
        previous_terminate = std::set_terminate(on_terminate);
    }
    return path;
}

const char* fault_report_heading() {
    return FAULT_REPORT_HEADING;
}

std::string exception_report(const std::exception_ptr& error, const std::vector<std::string>* trace) {
    std::string out;
    if (error) {
        append_report(out, error, trace);
    }
    return out;
}

std::filesystem::path append_exception_log(const std::string& label, const std::exception_ptr& error,
                                           const std::vector<std::string>* trace) {
    std::filesystem::path path;
    try {
        path = crash_diagnostic_path();
        std::FILE* file = open_log_for_append(path);
        if (file != nullptr) {
            std::string entry(1, '\n');
            entry.append(log_time_stamp()).append(" ").append(label).append("\n");
            write_lines(file, entry.append(exception_report(error, trace)));
            std::fclose(file);
        }
    } catch (...) {
        // Logging never reaches the user.
    }
    return path;
}

}  // namespace kolvaro::diagnostics
