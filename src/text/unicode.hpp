#pragma once
// Character properties and case, through ICU. Text is UTF-8 in and out; results never depend on
// the user's language settings (the root locale: no Turkish dotted İ).

#include <string>
#include <string_view>

namespace kolvaro::text {

// The White_Space property.
bool is_white_space(char32_t c);

// Without White_Space at both ends; bytes that are not well-formed UTF-8 count as non-space.
std::string_view trim(std::string_view text);

// Full upper case, as "ß" → "SS"; ill-formed UTF-8 comes out as U+FFFD.
std::string to_upper(std::string_view text);

// Full default case folding, for comparing without case ("Straße" and "STRASSE" fold alike).
// ASCII runs take a fast path; should ICU fail, the rest is appended unfolded.
void append_folded(std::string& out, std::string_view text);
std::string fold_case(std::string_view text);

}  // namespace kolvaro::text
