#include "text/region_names.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace kolvaro::text;

namespace {

struct RegionCase {
    const char* code;
    const char* name;
};

void PrintTo(const RegionCase& c, std::ostream* os) {
    *os << c.code << " -> " << c.name;
}

class GermanRegionName : public ::testing::TestWithParam<RegionCase> {};

TEST_P(GermanRegionName, FromIcuLocaleData) {
    EXPECT_EQ(german_region_name(GetParam().code), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, GermanRegionName,
                         ::testing::Values(RegionCase{"DE", "Deutschland"}, RegionCase{"AT", "Österreich"},
                                           RegionCase{"CH", "Schweiz"}, RegionCase{"NL", "Niederlande"},
                                           // The user's own language setting plays no part.
                                           RegionCase{"US", "Vereinigte Staaten"},
                                           // No name: the code comes back.
                                           RegionCase{"QQ", "QQ"}),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
