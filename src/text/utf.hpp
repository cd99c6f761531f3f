#pragma once
// The Unicode encoding forms, UTF-8 and UTF-16. Written out here rather than taken from ICU: the
// Windows pieces are built without ICU and need them too. The tests hold them against ICU.

#include <cstddef>
#include <string>
#include <string_view>

namespace kolvaro::text {

inline constexpr char32_t REPLACEMENT = U'\uFFFD';

constexpr bool is_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
constexpr bool is_lead_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool is_trail_surrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
constexpr char32_t combine_surrogates(char16_t lead, char16_t trail) {
    return 0x10000 + ((char32_t{lead} - 0xD800) << 10) + (char32_t{trail} - 0xDC00);
}

// One step through UTF-8. A well-formed sequence gives its code point and length. An ill-formed
// one gives valid == false, REPLACEMENT and the length of its maximal subpart (at least one
// byte): the unit that Unicode, ICU and the WHATWG decoder each replace by one U+FFFD.
struct Utf8Step {
    char32_t code;
    std::size_t length;
    bool valid;
};

// The step that starts at text[pos]; pos < text.size().
Utf8Step decode_utf8(std::string_view text, std::size_t pos);
// The well-formed sequence that ends exactly at `end`, or valid == false and length 1 when none
// does; 0 < end <= text.size().
Utf8Step decode_utf8_before(std::string_view text, std::size_t end);

bool is_valid_utf8(std::string_view text);
// The text with every maximal subpart of an ill-formed sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view text);

// Surrogates and values beyond U+10FFFF are appended as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// Ill-formed sequences become U+FFFD, as in replace_invalid_utf8.
std::u32string utf8_to_code_points(std::string_view text);
std::string code_points_to_utf8(std::u32string_view code_points);

// Unpaired surrogates become U+FFFD in either direction.
std::string utf16_to_utf8(std::u16string_view units);
std::u16string utf8_to_utf16(std::string_view text);

#ifdef _WIN32
// The Windows API's wide strings are UTF-16.
std::string wide_to_utf8(std::wstring_view wide);
std::wstring utf8_to_wide(std::string_view text);
#endif

}  // namespace kolvaro::text
