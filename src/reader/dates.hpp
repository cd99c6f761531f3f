#pragma once
// The German date form DD.MM.YYYY, for the summary and for element display values.

#include <string>
#include <string_view>

namespace kolvaro::reader {

// The trimmed value's first 19 characters read as YYYYMMDD, YYYY-MM-DD or
// YYYY-MM-DDThh:mm:ss (one-digit months, days and time fields allowed) give "DD.MM.YYYY" or
// "DD.MM.YYYY HH:MM:SS". Anything else, an impossible date or time included, comes back trimmed
// and uncut; an empty or blank value gives empty text.
std::string format_date(std::string_view value);

// Both ends through format_date: "start – end" when both are there and differ, otherwise the one
// that is there (the start first), or empty text.
std::string format_date_range(std::string_view start, std::string_view end);

}  // namespace kolvaro::reader
