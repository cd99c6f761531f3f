/*
 * Checks how amounts and decimals are put into German form, with dots between thousands and a
 * comma before the decimals. Text input is not rounded and is quoted when it does not read as a
 * plain decimal, while computed doubles are rounded to two decimals.
 */
#include "checks/amount_text.hpp"

#include <gtest/gtest.h>

namespace kolvaro::checks {
namespace {

TEST(FormatAmount, GermanFormFromTheXmlText) {
    const std::pair<const char*, const char*> cases[] = {
        {"1234", "1.234,00 EUR"},
        {"1234.5", "1.234,50 EUR"},
        {"-1234.567", "-1.234,567 EUR"},
        {"0.5", "0,50 EUR"},
        {".5", "0,50 EUR"},
        {"+7", "7,00 EUR"},
        {"  12.30\n", "12,30 EUR"},
        {"1234567.00", "1.234.567,00 EUR"},
        {"000123", "123,00 EUR"},
        {"-0.00", "0,00 EUR"},
        {"", "„“ EUR"},
        {"12,50", "„12,50“ EUR"},
        {"1E3", "„1E3“ EUR"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(format_amount(std::string_view(text), "EUR"), shown) << text;
    EXPECT_EQ(format_amount(std::string_view("100")), "100,00");
}

// Rounded as the rules round: halves towards positive infinity.
TEST(FormatAmount, ComputedValuesRoundHalfUp) {
    EXPECT_EQ(format_amount(1233.9, "EUR"), "1.233,90 EUR");
    EXPECT_EQ(format_amount(0.125), "0,13");
    // -0.125 is -12.5 hundredths; half up goes to -12 and so to -0,12, where rounding away from
    // zero would give -0,13.
    EXPECT_EQ(format_amount(-0.125), "-0,12");
    EXPECT_EQ(format_amount(-2.5), "-2,50");
    EXPECT_EQ(format_amount(0.004), "0,00");
    EXPECT_EQ(format_amount(1e6), "1.000.000,00");
}

TEST(FormatDecimal, KeepsTheDecimalsAsWritten) {
    // No decimals are added here, unlike format_amount, which pads 1234 to 1.234,00.
    EXPECT_EQ(format_decimal("19"), "19");
    EXPECT_EQ(format_decimal("7.50"), "7,50");
    EXPECT_EQ(format_decimal("1000.5"), "1.000,5");
    EXPECT_EQ(format_decimal("abc"), "„abc“");
}

}  // namespace
}  // namespace kolvaro::checks
