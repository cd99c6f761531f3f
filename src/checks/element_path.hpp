#pragma once
// The path of a finding's element, as the path tree shows it. Internal to src/checks.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "reader/xml_tree.hpp"

namespace kolvaro::checks {

// The element's XML path with positions among same-named siblings:
// "/CrossIndustryInvoice[1]/SupplyChainTradeTransaction[1]/…".
std::string element_path(reader::Element element);

// element_path for many elements of one tree: each parent's children are counted once, so the
// paths of findings on every one of n siblings cost O(n), not O(n²).
class ElementPaths {
public:
    std::string path(reader::Element element);

private:
    std::uint32_t position(reader::Element element);

    std::unordered_map<std::uint32_t, std::uint32_t> positions_;  // element index → position
};

}  // namespace kolvaro::checks
