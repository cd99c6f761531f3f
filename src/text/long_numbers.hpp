#pragma once
// Numbers as a person reads them: an amount of a hundred thousand digits is a fault of the file,
// and repeated in full it makes a message unreadable and a printout hundreds of pages long. Every
// text that shows a value of the invoice (findings, the views, the printout) goes through here;
// the stored XML keeps every digit.

#include <cstddef>
#include <string>
#include <string_view>

namespace kolvaro::text {

inline constexpr std::size_t MAX_SHOWN_DIGITS = 32;

// `text` with every run of more than MAX_SHOWN_DIGITS digits cut after its first MAX_SHOWN_DIGITS
// digits, marked with "…". A run is digits with single "." between them ("1.234.567", "1234.5");
// "," ends it, so a German fraction counts on its own. Anything else is kept as it is.
std::string shorten_long_numbers(std::string_view text);

}  // namespace kolvaro::text
