#include <charconv>

#include "updater/text.hpp"
#include "updater/updater.hpp"

namespace kolvaro::updater {

VersionTuple version_tuple(std::string_view value) {
    const auto invalid = [value] { return UpdateError("Ungültige Versionsnummer: " + detail::quoted(value)); };
    std::string_view text = detail::trim_space(value);
    if (text.starts_with('v')) {
        text.remove_prefix(1);
    }
    VersionTuple numbers{};
    std::size_t groups = 0;
    const char* pos = text.data();
    const char* const end = text.data() + text.size();
    for (;;) {
        // Catches a fifth group before numbers is indexed past its end, and empty groups as in
        // "1..2" or "1.".
        if (groups == numbers.size() || pos == end || *pos < '0' || *pos > '9') {
            throw invalid();
        }
        const auto [next, error] = std::from_chars(pos, end, numbers[groups]);
        if (error != std::errc()) {
            throw invalid();
        }
        ++groups;
        pos = next;
        if (pos == end) {
            break;
        }
        if (*pos != '.') {
            throw invalid();
        }
        ++pos;
    }
    if (groups < 2) {
        throw invalid();
    }
    return numbers;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
    return version_tuple(candidate) > version_tuple(current);
}

}  // namespace kolvaro::updater
