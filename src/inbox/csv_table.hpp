#pragma once
// The inbox as a CSV file that German spreadsheet programs open with a double click: UTF-8 with a
// byte-order mark, semicolons, decimal commas, dates as TT.MM.JJJJ, a header row, CRLF line ends.
// A cell that a spreadsheet would take for a formula (=, +, -, @, tab, CR at its start) gets a
// leading apostrophe; amounts, which are plain numbers, stay numbers.

#include <functional>
#include <string>
#include <vector>

#include "inbox/inbox_entry.hpp"

namespace kolvaro::inbox {

// `first_copy` gives the container text of the first copy for a duplicate's duplicate_of.
std::string csv_table(const std::vector<const InboxEntry*>& rows,
                      const std::function<std::string(std::size_t order)>& first_copy);

// One field, quoted when it holds a semicolon, a quote or a line break; neutralised as above.
std::string csv_field(const std::string& text, bool number = false);

}  // namespace kolvaro::inbox
