#pragma once
// Small text helpers of the updater; UTF-8 in, UTF-8 out.

#include <cstddef>
#include <string>
#include <string_view>

namespace kolvaro::updater::detail {

// Without Unicode white space (the White_Space property) at both ends. Bytes that are not
// well-formed UTF-8 count as non-space.
std::string_view trim_space(std::string_view text);

// ASCII letters lower-cased, everything else kept.
std::string ascii_lower(std::string_view text);

// The first max_chars code points (a byte that is not well-formed UTF-8 counts as one).
std::string_view utf8_prefix(std::string_view text, std::size_t max_chars);

// The value as a quoted literal for a message: 'abc', or "it's" when it holds a single quote and
// no double quote; backslashes, the chosen quote and control characters as backslash escapes.
std::string quoted(std::string_view text);

// Exactly 64 characters from 0-9 and a-f.
bool is_sha256_hex(std::string_view text);

}  // namespace kolvaro::updater::detail
