#pragma once
// Byte-to-text conversions the drop payloads need, all to UTF-8 and none failing: whatever cannot
// be decoded becomes U+FFFD. Small and table-driven so that the Windows build needs no ICU.

#include <filesystem>
#include <string>
#include <string_view>

namespace kolvaro::outlook_drop::text {

inline constexpr char32_t REPLACEMENT = U'\uFFFD';

void append_utf8(std::string& out, char32_t code_point);

// UTF-16LE; unpaired surrogates and a trailing odd byte each become one U+FFFD.
std::string utf16le_to_utf8(std::string_view bytes);
std::string utf16_to_utf8(std::u16string_view units);

// Windows-1252; the five unassigned bytes 81 8D 8F 90 9D become U+FFFD.
std::string windows_1252_to_utf8(std::string_view bytes);

// The system's active ANSI code page on Windows, Windows-1252 elsewhere.
std::string ansi_code_page_to_utf8(std::string_view bytes);

// Code points of UTF-8 text; every ill-formed sequence becomes U+FFFD.
std::u32string utf8_to_code_points(std::string_view text);
std::string code_points_to_utf8(std::u32string_view code_points);

// Paths from and to UTF-8, whatever the platform's native encoding of paths.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace kolvaro::outlook_drop::text
