/*
 * Writes single lines to the drop log and words exceptions for it. append_drop_log opens, writes
 * and closes the file within one call, so no handle or state is kept between lines.
 */
#include "outlook_drop/drop_log.hpp"

#include <cstdio>
#include <system_error>
#include <typeinfo>

#include "common/stacktrace.hpp"
#include "diagnostics/crash_log.hpp"

namespace kolvaro::outlook_drop {

std::filesystem::path drop_log_path() {
    return diagnostics::log_directory() / DROP_LOG_FILE_NAME;
}

void append_drop_log(const std::filesystem::path& log, std::string_view message, bool timestamp) noexcept {
    try {
        std::FILE* file = diagnostics::open_log_for_append(log);
#if defined(_WIN32)
        constexpr std::string_view line_end = "\r\n";
#else
        constexpr std::string_view line_end = "\n";
#endif
        if (file == nullptr) {
            return;
        }
        // Stamp, message and line end are joined first and go out in a single fwrite.
        std::string line;
        if (timestamp) {
            line.append(diagnostics::log_time_stamp()).append(" ");
        }
        line.append(message).append(line_end);
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    } catch (...) {
        // Out of memory while building the line: the log stays as it was.
    }
}

std::string error_detail(const std::exception& error) {
    // typeid on a reference to a polymorphic class gives the dynamic type, so a DropError caught
    // as std::exception is still named as DropError.
    return demangle(typeid(error).name()) + ": " + error.what();
}

}  // namespace kolvaro::outlook_drop
