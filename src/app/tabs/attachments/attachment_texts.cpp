#include "app/tabs/attachments/attachment_texts.hpp"

#include <algorithm>

namespace kolvaro::app {
namespace {

// size ÷ unit in tenths, rounded exactly in integers: the quotient of a byte count by a power of
// two is exact, so ties are real ties and go to the even digit.
std::string tenths_text(std::uint64_t size, std::uint64_t unit, std::string_view suffix) {
    const std::uint64_t numerator = size * 10;
    std::uint64_t tenths = numerator / unit;
    const std::uint64_t remainder = numerator % unit;
    if (2 * remainder > unit || (2 * remainder == unit && tenths % 2 == 1)) {
        ++tenths;
    }
    // German decimal comma: "96,6 KB".
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " " + std::string(suffix);
}

}  // namespace

std::string format_size(std::uint64_t size) {
    constexpr std::uint64_t KIB = 1'024;
    constexpr std::uint64_t MIB = 1'048'576;
    if (size < KIB) {
        return std::to_string(size) + " B";
    }
    if (size < MIB) {
        return tenths_text(size, KIB, "KB");
    }
    return tenths_text(size, MIB, "MB");
}

bool named_like_pdf(std::string_view display_name) {
    constexpr std::string_view suffix = ".pdf";
    if (display_name.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = display_name.substr(display_name.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace kolvaro::app
