#include "text/long_numbers.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kolvaro::text {
namespace {

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// Named in test output by what the case is about, not by its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class LongNumbers : public ::testing::TestWithParam<Case> {};

TEST_P(LongNumbers, AreCutAfterTheDigitsShown) {
    EXPECT_EQ(shorten_long_numbers(GetParam().in), GetParam().out);
}

const std::string D32 = "12345678901234567890123456789012";

INSTANTIATE_TEST_SUITE_P(Cases, LongNumbers,
                         ::testing::Values(Case{"Short", "1.234,56 EUR", "1.234,56 EUR"},
                                           Case{"ExactlyTheLimit", D32, D32}, Case{"OneMore", D32 + "3", D32 + "…"},
                                           Case{"GroupedKeepsItsPointsAndFraction",
                                                "1.234.567.890.123.456.789.012.345.678.901.234.567,00 EUR",
                                                "1.234.567.890.123.456.789.012.345.678.901.2…,00 EUR"},
                                           Case{"LongFractionOnItsOwn", "0," + D32 + "999 %", "0," + D32 + "…" + " %"},
                                           Case{"RawDecimalPoint", D32 + "1.5", D32 + "…"},
                                           Case{"InAMessage",
                                                "Der Betrag (" + std::string(100'000, '9') + ") ist zu groß.",
                                                "Der Betrag (" + std::string(32, '9') + "…) ist zu groß."},
                                           Case{"PointsOutsideARun", "1. Position. 2.", "1. Position. 2."},
                                           Case{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kolvaro::text
