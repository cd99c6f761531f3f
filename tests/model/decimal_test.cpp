// The exact decimal: parsing as written, arithmetic without loss, XPath rounding, comparisons.

#include "model/decimal.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using kolvaro::model::Decimal;

namespace {

struct ParseCase {
    const char* text;
    bool number;
    const char* value;  // to_string()
    int fraction_digits;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.text)) << (c.number ? " is " : " is not a number")
        << (c.number ? testing::PrintToString(std::string(c.value)) : std::string()) << ", " << c.fraction_digits
        << " decimals";
}

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, KeepsTextValueAndDecimals) {
    const ParseCase& c = GetParam();
    const Decimal d = Decimal::parse(c.text);
    EXPECT_EQ(d.is_number(), c.number);
    EXPECT_EQ(d.text(), c.text);  // as written, whitespace included
    EXPECT_EQ(d.to_string(), c.value);
    EXPECT_EQ(d.fraction_digits(), c.fraction_digits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Parse,
    testing::Values(ParseCase{"10.50", true, "10.5", 2}, ParseCase{"7", true, "7", 0}, ParseCase{"7.", true, "7", 0},
                    ParseCase{".5", true, "0.5", 1}, ParseCase{"+3.250", true, "3.25", 3},
                    ParseCase{"-0.00", true, "0", 2}, ParseCase{" \n 42.1\t", true, "42.1", 1},
                    ParseCase{"000", true, "0", 0}, ParseCase{"-0012.3400", true, "-12.34", 4},
                    ParseCase{"123456789012345678901234567890.123456789", true,
                              "123456789012345678901234567890.123456789", 9},
                    ParseCase{"0.000000000000000000000000000001", true, "0.000000000000000000000000000001", 30},
                    ParseCase{"", false, "", 0}, ParseCase{"   ", false, "", 0}, ParseCase{"1,50", false, "", 0},
                    ParseCase{"1.234,50", false, "", 0}, ParseCase{"1e3", false, "", 0},
                    ParseCase{"1.2.3", false, "", 0}, ParseCase{"--1", false, "", 0}, ParseCase{".", false, "", 0},
                    ParseCase{"-", false, "", 0}, ParseCase{"1 000", false, "", 0}, ParseCase{"NaN", false, "", 0},
                    ParseCase{"INF", false, "", 0}, ParseCase{"0x10", false, "", 0}, ParseCase{"12 EUR", false, "", 0},
                    ParseCase{"\xC2\xA0"
                              "5",
                              false, "", 0}));

struct ArithmeticCase {
    const char* a;
    char op;
    const char* b;
    const char* result;  // to_string(); empty: not a number
};

void PrintTo(const ArithmeticCase& c, std::ostream* os) {
    *os << c.a << ' ' << c.op << ' ' << c.b << " = " << testing::PrintToString(std::string(c.result));
}

class Arithmetic : public testing::TestWithParam<ArithmeticCase> {};

TEST_P(Arithmetic, IsExact) {
    const ArithmeticCase& c = GetParam();
    const Decimal a = Decimal::parse(c.a);
    const Decimal b = Decimal::parse(c.b);
    const Decimal r = c.op == '+' ? a + b : c.op == '-' ? a - b : a * b;
    EXPECT_EQ(r.to_string(), c.result);
    EXPECT_EQ(r.is_number(), *c.result != '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Arithmetic,
    testing::Values(ArithmeticCase{"0.1", '+', "0.2", "0.3"},  // the sum binary floating point gets wrong
                    ArithmeticCase{"1.005", '*', "100", "100.5"}, ArithmeticCase{"12.34", '-', "56.7", "-44.36"},
                    ArithmeticCase{"3.3", '*', "-1.5", "-4.95"}, ArithmeticCase{"-0.5", '+', "0.5", "0"},
                    // Past 64 bits: within a small value, between small and large, and large both.
                    ArithmeticCase{"900000000000000000", '+', "900000000000000000", "1800000000000000000"},
                    ArithmeticCase{"999999999999999999", '*', "999999999999999999",
                                   "999999999999999998000000000000000001"},
                    ArithmeticCase{"9223372036854775807", '+', "1", "9223372036854775808"},
                    ArithmeticCase{"-9223372036854775808", '-', "1", "-9223372036854775809"},
                    ArithmeticCase{"0.000000000000000000001", '+', "100000000000000000000",
                                   "100000000000000000000.000000000000000000001"},
                    ArithmeticCase{"123456789012345678901234567890", '-', "123456789012345678901234567890", "0"},
                    ArithmeticCase{"abc", '+', "1", ""}, ArithmeticCase{"1", '*', "", ""},
                    ArithmeticCase{"", '-', "", ""}));

TEST(Decimal, ComputedValueKeepsTheScaleOfItsResult) {
    const Decimal sum = Decimal::parse("1.50") + Decimal::parse("1.00");
    EXPECT_EQ(sum.text(), "2.50");
    EXPECT_EQ(sum.fraction_digits(), 2);
    const Decimal product = Decimal::parse("2.5") * Decimal::parse("0.20");
    EXPECT_EQ(product.text(), "0.500");
    EXPECT_EQ(product.fraction_digits(), 3);
}

struct RoundCase {
    const char* value;
    int places;
    const char* xpath;  // round(x * 10^p) div 10^p: halves towards positive infinity
    const char* away;   // halves away from zero
};

void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << c.value << " to " << c.places << " places: " << c.xpath << " (XPath), " << c.away << " (away from zero)";
}

class Round : public testing::TestWithParam<RoundCase> {};

TEST_P(Round, TakesHalvesTheRightWay) {
    const RoundCase& c = GetParam();
    const Decimal d = Decimal::parse(c.value);
    EXPECT_EQ(d.round_xpath(c.places).to_string(), c.xpath);
    EXPECT_EQ(d.round_half_away(c.places).to_string(), c.away);
    EXPECT_LE(d.round_xpath(c.places).fraction_digits(), std::max(c.places, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Round,
    testing::Values(RoundCase{"2.345", 2, "2.35", "2.35"}, RoundCase{"-2.345", 2, "-2.34", "-2.35"},
                    RoundCase{"2.344", 2, "2.34", "2.34"}, RoundCase{"-2.346", 2, "-2.35", "-2.35"},
                    RoundCase{"0.005", 2, "0.01", "0.01"}, RoundCase{"-0.005", 2, "0", "-0.01"},
                    RoundCase{"1.5", 0, "2", "2"}, RoundCase{"-1.5", 0, "-1", "-2"}, RoundCase{"2.3", 2, "2.3", "2.3"},
                    RoundCase{"100", 2, "100", "100"}, RoundCase{"-0.0049999", 2, "0", "0"},
                    RoundCase{"12345678901234567890.125", 2, "12345678901234567890.13", "12345678901234567890.13"},
                    RoundCase{"-12345678901234567890.125", 2, "-12345678901234567890.12", "-12345678901234567890.13"}));

// Where 64- and 128-bit arithmetic meets the arbitrary-precision one: the coefficient around the
// int64 limits, scales far apart, halves, negative zero, and one operand of each kind. The
// expected text is the exact result with every digit of its scale.
struct EdgeCase {
    const char* a;
    char op;  // + - * / (divided), r (round_xpath), h (round_half_away), s (shifted), < (compare)
    const char* b;
    int places;
    const char* text;  // text() of the result, or -1 / 0 / 1 for a comparison
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.a << ' ' << c.op << ' ' << c.b << " (" << c.places << ") = " << c.text;
}

class Edge : public testing::TestWithParam<EdgeCase> {};

TEST_P(Edge, GivesTheExactResult) {
    const EdgeCase& c = GetParam();
    const Decimal a = Decimal::parse(c.a);
    const Decimal b = Decimal::parse(c.b);
    if (c.op == '<') {
        const auto order = a <=> b;
        EXPECT_EQ(order < 0 ? "-1" : (order > 0 ? "1" : "0"), std::string(c.text));
        return;
    }
    const Decimal r = c.op == '+'   ? a + b
                      : c.op == '-' ? a - b
                      : c.op == '*' ? a * b
                      : c.op == '/' ? a.divided(b, c.places)
                      : c.op == 'r' ? a.round_xpath(c.places)
                      : c.op == 'h' ? a.round_half_away(c.places)
                                    : a.shifted(c.places);
    EXPECT_EQ(r.text(), c.text);
    // A result equals its own text read back, whichever representation either side took.
    EXPECT_EQ(r, Decimal::parse(r.text()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Edge,
    testing::Values(
        EdgeCase{"9223372036854775807", '+', "1", 0, "9223372036854775808"},
        EdgeCase{"9223372036854775807", '+', "0.1", 0, "9223372036854775807.1"},
        EdgeCase{"-9223372036854775808", '-', "1", 0, "-9223372036854775809"},
        EdgeCase{"-9223372036854775808", '*', "-1", 0, "9223372036854775808"},
        EdgeCase{"3037000499.97604969", '*', "3037000499.97604969", 0, "9223372036854775793.1102636173490961"},
        EdgeCase{"10000000000000000000", '-', "1", 0, "9999999999999999999"},
        EdgeCase{"12345678901234567890.5", '-', "0.5", 0, "12345678901234567890.0"},
        EdgeCase{"0.000000000000000000000000000001", '+', "1", 0, "1.000000000000000000000000000001"},
        EdgeCase{"-0.00", '+', "0", 0, "0.00"}, EdgeCase{"-0.0", '*', "5", 0, "0.0"},
        EdgeCase{"1.5", '*', "2", 0, "3.0"},
        EdgeCase{"0.00000000000000000000000000000000000000000000000000000000000000001", '*', "-1", 0,
                 "-0.00000000000000000000000000000000000000000000000000000000000000001"},
        EdgeCase{"1", '/', "3", 36, "0.333333333333333333333333333333333333"},
        EdgeCase{"2", '/', "3", 36, "0.666666666666666666666666666666666667"}, EdgeCase{"-1", '/', "-8", 2, "0.13"},
        EdgeCase{"1", '/', "-8", 2, "-0.13"}, EdgeCase{"12.34", '/', "0.5", 20, "24.68000000000000000000"},
        EdgeCase{"9223372036854775807", '/', "1", 20, "9223372036854775807.00000000000000000000"},
        EdgeCase{"922337203685477580.7", '/', "3", 20, "307445734561825860.23333333333333333333"},
        EdgeCase{"-9223372036854775808", '/', "-1", 0, "9223372036854775808"},
        EdgeCase{"5", '/', "0.0000000000000000001", 0, "50000000000000000000"},
        EdgeCase{"-922337203685477580.7", '/', "0.001", 3, "-922337203685477580700.000"},
        EdgeCase{"1", '/', "3.0000000000000000000000", 2, "0.33"},
        EdgeCase{"0.000000000000000005", '/', "0.00000000000000001", 0, "1"},
        EdgeCase{"922337203685477580.7", 'r', "", 0, "922337203685477581"},
        EdgeCase{"-922337203685477580.5", 'r', "", 0, "-922337203685477580"},
        EdgeCase{"-922337203685477580.5", 'h', "", 0, "-922337203685477581"},
        EdgeCase{"-92233720368547758.05", 'r', "", 1, "-92233720368547758.0"},
        EdgeCase{"-92233720368547758.05", 'h', "", 1, "-92233720368547758.1"},
        EdgeCase{"-9.223372036854775808", 'r', "", 0, "-9"}, EdgeCase{"-0.5", 'r', "", 0, "0"},
        EdgeCase{"-0.5", 'h', "", 0, "-1"}, EdgeCase{"-0.000000000000000005", 'h', "", 17, "-0.00000000000000001"},
        EdgeCase{"0.0000000000000000005", 'r', "", 18, "0.000000000000000001"},
        EdgeCase{"-0.0000000000000000005", 'r', "", 18, "0.000000000000000000"}, EdgeCase{"-0.00", 'r', "", 1, "0.0"},
        EdgeCase{"-0.00", 'h', "", 1, "0.0"}, EdgeCase{"9223372036854775807", 'r', "", 2, "9223372036854775807"},
        EdgeCase{"-0.000000000000000000000000000001", 'r', "", 0, "0"}, EdgeCase{"-0.00", 's', "", 2, "0"},
        EdgeCase{"-0", 's', "", -3, "0.000"},
        EdgeCase{"9223372036854775807", 's', "", 18, "9223372036854775807000000000000000000"},
        EdgeCase{"9223372036854775807", 's', "", -18, "9.223372036854775807"},
        EdgeCase{"-9223372036854775808", 's', "", -19, "-0.9223372036854775808"},
        EdgeCase{"9223372036854775807", '<', "9223372036854775808", 0, "-1"},
        EdgeCase{"-9223372036854775808", '<', "-9223372036854775808.000", 0, "0"},
        EdgeCase{"0.000000000000000000000000000001", '<', "0", 0, "1"}, EdgeCase{"-0.00", '<', "0", 0, "0"}));

TEST(Decimal, RoundsTheDefaultTwoPlacesOfTheAmountRules) {
    EXPECT_EQ(Decimal::parse("19.995").round_xpath().to_string(), "20");
    EXPECT_EQ(Decimal::parse("-19.995").round_xpath().to_string(), "-19.99");
}

TEST(Decimal, ComparesByValue) {
    EXPECT_EQ(Decimal::parse("10.50"), Decimal::parse("10.5"));
    EXPECT_EQ(Decimal::parse("-0"), Decimal::parse("0.000"));
    EXPECT_LT(Decimal::parse("1"), Decimal::parse("1.01"));
    EXPECT_GT(Decimal::parse("-1"), Decimal::parse("-1.0000000000000000000001"));
    EXPECT_LT(Decimal::parse("99999999999999999999"), Decimal::parse("100000000000000000000"));
    EXPECT_NE(Decimal::parse("0.1") + Decimal::parse("0.2"), Decimal::parse("0.30000000000000004"));
}

TEST(Decimal, NotANumberEqualsNothingAndIsUnordered) {
    const Decimal bad = Decimal::parse("1,5");
    const Decimal one = Decimal::parse("1");
    EXPECT_FALSE(bad == bad);
    EXPECT_FALSE(bad == one);
    EXPECT_FALSE(bad < one);
    EXPECT_FALSE(bad > one);
    EXPECT_EQ(bad <=> one, std::partial_ordering::unordered);
    EXPECT_FALSE(bad.is_zero());
    EXPECT_EQ(bad.sign(), 0);
    EXPECT_FALSE(bad.round_xpath().is_number());
    EXPECT_EQ(bad.text(), "1,5");
}

TEST(Decimal, DividesAndShifts) {
    EXPECT_EQ(Decimal::parse("10").divided(Decimal::parse("3"), 2).to_string(), "3.33");
    EXPECT_EQ(Decimal::parse("-2").divided(Decimal::parse("3"), 2).to_string(), "-0.67");
    EXPECT_EQ(Decimal::parse("1.25").divided(Decimal::parse("0.5"), 4).to_string(), "2.5");
    EXPECT_EQ(Decimal::parse("0.125").divided(Decimal::parse("1"), 2).to_string(), "0.13");
    EXPECT_FALSE(Decimal::parse("1").divided(Decimal::parse("0.00"), 2).is_number());
    EXPECT_EQ(Decimal::parse("19").shifted(-2).to_string(), "0.19");
    EXPECT_EQ(Decimal::parse("5").shifted(2).to_string(), "500");
    EXPECT_EQ(Decimal::parse("1.5").shifted(1).fraction_digits(), 0);
    // The VAT of a category: 19 % of 4743.75 is exactly 901.3125.
    EXPECT_EQ((Decimal::parse("4743.75") * Decimal::parse("19").shifted(-2)).to_string(), "901.3125");
}

TEST(Decimal, FixedFormKeepsExactlyThePlaces) {
    EXPECT_EQ(Decimal::parse("10.5").to_fixed(2), "10.50");
    EXPECT_EQ(Decimal::parse("1.005").to_fixed(2), "1.01");
    EXPECT_EQ(Decimal::parse("-0.001").to_fixed(2), "0.00");
    EXPECT_EQ(Decimal::parse("-7").to_fixed(0), "-7");
    EXPECT_EQ(Decimal().to_fixed(2), "");
}

TEST(Decimal, SignsAndAbsolute) {
    EXPECT_EQ(Decimal::parse("-3.5").sign(), -1);
    EXPECT_EQ(Decimal::parse("0.0").sign(), 0);
    EXPECT_TRUE(Decimal::parse("0.0").is_zero());
    EXPECT_EQ(Decimal::parse("-123456789012345678901").abs().to_string(), "123456789012345678901");
    EXPECT_EQ((-Decimal::parse("2.50")).to_string(), "-2.5");
    EXPECT_EQ(Decimal::from_integer(-42).to_string(), "-42");
}

}  // namespace
