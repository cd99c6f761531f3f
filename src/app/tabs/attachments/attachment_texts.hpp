#pragma once
// Texts of the attachments list that need no toolkit.

#include <cstdint>
#include <string>
#include <string_view>

namespace kolvaro::app {

// The kind of an embedded file that inflates past the reader's limits.
inline constexpr std::string_view TOO_LARGE_KIND = "zu groß zum Öffnen";

// "{n} B" below 1,024; else KB below 1,048,576; else MB (powers of 1,024), with one decimal and
// a point, a tie going to the even digit.
std::string format_size(std::uint64_t size);

// Whether the preview may be offered for this display name: it ends in ".pdf", any letter case.
// The content is not looked at.
bool named_like_pdf(std::string_view display_name);

}  // namespace kolvaro::app
