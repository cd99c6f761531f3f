#pragma once
// The German form of an invoice's values: amounts "1.234,56 EUR", quantities and prices with at
// least two decimals as written, percentages, dates DD.MM.YYYY, IBANs in groups of four.
//
// Numbers are formatted from the text the invoice wrote, digit for digit: nothing is rounded and
// no digit written is dropped (a price of "0.1275" stays "0,1275"), except that a run of more
// than text::MAX_SHOWN_DIGITS digits ends with "…" after that many. A text that is no decimal
// number comes back trimmed and otherwise unchanged, so that a faulty value still shows what is
// there.

#include <string>
#include <string_view>

#include "model/invoice.hpp"

namespace kolvaro::readable {

// `written` as an xs:decimal in German form: "." between thousands, "," before the fraction,
// at least `min_fraction` decimals (zeros added, never removed); a leading "+" and leading zeros
// of the integer part dropped, "-" kept. Not a decimal: the trimmed text.
std::string german_decimal(std::string_view written, int min_fraction);

// The shortest exact form of a rate in German ("19.00" → "19", "5.50" → "5,5") followed by
// " %"; empty for a blank value.
std::string german_percent(std::string_view written);

// An amount with two decimals at least and its currency: the amount's own currencyID, else
// `currency` (the invoice's BT-5). Empty for an absent or blank amount.
std::string format_amount(const model::Amount& amount, std::string_view currency);

// A quantity or price without unit or currency. Empty when blank.
std::string format_quantity(const model::Number& number);

// DD.MM.YYYY for a valid date, else the date's text as written (empty when blank).
std::string format_date(const model::Date& date);
// The same from a date's two forms: `iso` (YYYY-MM-DD, empty unless valid) and as `written`.
std::string format_date(std::string_view iso, std::string_view written);

// "start – end", or the one that is there ("ab …" / "bis …" when only one end is given).
std::string format_period(const model::Period& period);

// An IBAN without spaces, in capitals and in groups of four ("DE02 1203 0000 0000 2020 51");
// any other account identifier as written.
std::string group_iban(std::string_view account);

// The identifier with its scheme in brackets when it names one ("4000001123452 (0088)").
std::string with_scheme(const model::Identifier& identifier);

}  // namespace kolvaro::readable
