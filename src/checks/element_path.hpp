#pragma once
// The path of a finding's element, as the path tree shows it. Internal to src/checks.

#include <string>

#include "reader/xml_tree.hpp"

namespace kolvaro::checks {

// The element's XML path with positions among same-named siblings:
// "/CrossIndustryInvoice[1]/SupplyChainTradeTransaction[1]/…".
std::string element_path(reader::Element element);

}  // namespace kolvaro::checks
