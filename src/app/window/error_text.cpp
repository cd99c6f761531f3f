#include "app/window/error_text.hpp"

#include <filesystem>
#include <system_error>

#include "common/file_target.hpp"

namespace kolvaro::app {

std::string exception_message(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::filesystem::filesystem_error& failure) {
        // what() and the system's text are English; the user reads the German reason of its
        // error number.
        std::string text = system_failure_reason(error_number(failure.code()));
        if (!failure.path1().empty()) {
            const auto path = failure.path1().u8string();
            text = std::string(path.begin(), path.end()) + ": " + text;
        }
        return text;
    } catch (const std::system_error& failure) {
        return system_failure_reason(error_number(failure.code()));
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "Unbekannter Fehler";
    }
}

}  // namespace kolvaro::app
