#include "text/long_numbers.hpp"

namespace kolvaro::text {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string shorten_long_numbers(std::string_view text) {
    std::string out;
    out.reserve(text.size() < 4 * MAX_SHOWN_DIGITS ? text.size() : 4 * MAX_SHOWN_DIGITS);
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_digit(text[i])) {
            out += text[i++];
            continue;
        }
        // The run from i: digits, with a "." only between two of them.
        std::size_t end = i;
        std::size_t digits = 0;
        while (end < text.size()) {
            if (is_digit(text[end])) {
                ++digits;
                ++end;
            } else if (text[end] == '.' && end + 1 < text.size() && is_digit(text[end + 1])) {
                ++end;
            } else {
                break;
            }
        }
        if (digits <= MAX_SHOWN_DIGITS) {
            out.append(text.substr(i, end - i));
        } else {
            std::size_t kept = 0;
            std::size_t at = i;
            while (kept < MAX_SHOWN_DIGITS) {
                if (is_digit(text[at])) ++kept;
                out += text[at++];
            }
            out += "…";
        }
        i = end;
    }
    return out;
}

}  // namespace kolvaro::text
