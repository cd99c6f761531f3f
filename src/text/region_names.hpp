#pragma once
// Names of regions for people, from ICU's locale data.

#include <string>

namespace kolvaro::text {

// The German name of an ISO 3166 region code ("DE" → "Deutschland"); ICU answers a code it has no
// name for with the code itself.
std::string german_region_name(const std::string& code);

}  // namespace kolvaro::text
