/*
 * Turns drop bytes and native paths into UTF-8 and back. Wide bytes are first gathered into code
 * units and handed to the shared UTF-16 conversion, while single bytes are mapped one at a time.
 * No state is kept between calls.
 */
#include "outlook_drop/text.hpp"

#include <array>
#include <cstdint>

namespace kolvaro::outlook_drop::text {
namespace {

// 0x80 to 0x9F of Windows-1252; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> CP1252_HIGH_CONTROLS{
    u'\u20AC', u'\uFFFD', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\uFFFD', u'\u017D', u'\uFFFD',
    u'\uFFFD', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\uFFFD', u'\u017E', u'\u0178'};

}  // namespace

std::string utf16le_to_utf8(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Stopping at i + 1 leaves a trailing odd byte out: 41 00 E4 gives the one unit 0x0041, and
    // the size check below then appends U+FFFD.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    std::string out = utf16_to_utf8(units);
    if (bytes.size() % 2 != 0) {
        append_utf8(out, REPLACEMENT);
    }
    return out;
}

std::string windows_1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        // 0x80 picks entry 0, the euro sign, and 0x9F entry 31, the last one.
        append_utf8(out, value >= 0x80 && value <= 0x9F ? char32_t{CP1252_HIGH_CONTROLS[value - 0x80]} : value);
    }
    return out;
}

std::filesystem::path path_from_utf8(std::string_view text) {
    // Plain char would be read in the platform's narrow encoding; char8_t marks the text as UTF-8.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace kolvaro::outlook_drop::text
