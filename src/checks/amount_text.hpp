#pragma once
// German number forms for finding messages: "1.234,00 EUR".

#include <string>
#include <string_view>

namespace kolvaro::checks {

// A decimal as written in the XML ("-1234.5", "+0.125", "1E3" is not one): thousands grouped with
// ".", "," before the decimals, at least two decimals, more when the value has them. A text that
// is not a plain decimal is returned trimmed and quoted ("„abc“") so that the message still
// shows what is there. The currency, when given, follows after a space.
std::string format_amount(std::string_view decimal_text, std::string_view currency = {});

// A computed value, rounded to two decimals as the rules round (halves towards +∞).
std::string format_amount(double value, std::string_view currency = {});

// Any decimal without forcing decimals ("19" → "19", "7.5" → "7,5"), for percentages and
// quantities; the same quoting of non-numbers.
std::string format_decimal(std::string_view decimal_text);

}  // namespace kolvaro::checks
