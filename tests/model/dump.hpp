#pragma once
// A canonical listing of every business term an Invoice carries, one "path/BT-x = value" per
// line: decimals by value, dates as ISO, codes of the two VAT point date lists as one. Two
// syntaxes that carry the same invoice give the same listing.

#include "model/invoice.hpp"

#include <string>
#include <vector>

namespace kolvaro::model::test {

std::vector<std::string> dump(const Invoice& invoice);

// The elements of the values that dump lists.
std::vector<reader::Element> value_elements(const Invoice& invoice);

}  // namespace kolvaro::model::test
