#pragma once
// Byte-to-text conversions the drop payloads need, all to UTF-8 and none failing: whatever cannot
// be decoded becomes U+FFFD. Small and table-driven so that the Windows build needs no ICU.

#include <filesystem>
#include <string>
#include <string_view>

#include "text/utf.hpp"

namespace kolvaro::outlook_drop::text {

// The encoding forms come from the shared text module.
using kolvaro::text::append_utf8;
using kolvaro::text::code_points_to_utf8;
using kolvaro::text::REPLACEMENT;
using kolvaro::text::utf16_to_utf8;
// Code points of UTF-8 text; every maximal subpart of an ill-formed sequence becomes U+FFFD.
using kolvaro::text::utf8_to_code_points;

// UTF-16LE; unpaired surrogates and a trailing odd byte each become one U+FFFD.
std::string utf16le_to_utf8(std::string_view bytes);

// Windows-1252; the five unassigned bytes 81 8D 8F 90 9D become U+FFFD.
std::string windows_1252_to_utf8(std::string_view bytes);

// The system's active ANSI code page on Windows, Windows-1252 elsewhere.
std::string ansi_code_page_to_utf8(std::string_view bytes);

// Paths from and to UTF-8, whatever the platform's native encoding of paths.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace kolvaro::outlook_drop::text
