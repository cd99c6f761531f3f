#include "app/window/error_text.hpp"

#include <filesystem>
#include <system_error>

namespace kolvaro::app {

std::string exception_message(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::filesystem::filesystem_error& failure) {
        // what() wraps the system text in an English frame; the user gets the system's text.
        std::string text = failure.code().message();
        if (!failure.path1().empty()) {
            const auto path = failure.path1().u8string();
            text += ": " + std::string(path.begin(), path.end());
        }
        return text;
    } catch (const std::system_error& failure) {
        return failure.code().message();
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "Unbekannter Fehler";
    }
}

}  // namespace kolvaro::app
