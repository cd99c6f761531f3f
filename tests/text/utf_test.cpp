#include "text/utf.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace kolvaro::text;
using namespace std::literals;

namespace {

struct StepCase {
    const char* name;
    std::string bytes;
    char32_t code;
    std::size_t length;
    bool valid;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeUtf8 : public ::testing::TestWithParam<StepCase> {};

TEST_P(DecodeUtf8, FirstStep) {
    const auto& c = GetParam();
    const Utf8Step step = decode_utf8(c.bytes, 0);
    EXPECT_EQ(step.valid, c.valid);
    EXPECT_EQ(step.code, c.code);
    EXPECT_EQ(step.length, c.length);
}

// Ill-formed sequences take their maximal subpart: a lead byte and the trail bytes that could
// still continue it, so that "E0 80" is two errors but "E2 82" cut short is one.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeUtf8,
                         ::testing::Values(StepCase{"ascii", "A", U'A', 1, true}, StepCase{"nul", "\0x"s, 0, 1, true},
                                           StepCase{"two_bytes", "\xC3\xA4", U'ä', 2, true},
                                           StepCase{"three_bytes", "\xE2\x82\xAC", U'€', 3, true},
                                           StepCase{"four_bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
                                           StepCase{"highest", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
                                           StepCase{"lone_trail", "\x80", REPLACEMENT, 1, false},
                                           StepCase{"overlong_two_bytes", "\xC0\xAF", REPLACEMENT, 1, false},
                                           StepCase{"overlong_three_bytes", "\xE0\x80\xAF", REPLACEMENT, 1, false},
                                           StepCase{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", REPLACEMENT, 1, false},
                                           StepCase{"surrogate", "\xED\xA0\x80", REPLACEMENT, 1, false},
                                           StepCase{"beyond_10FFFF", "\xF4\x90\x80\x80", REPLACEMENT, 1, false},
                                           StepCase{"lead_F5", "\xF5\x80\x80\x80", REPLACEMENT, 1, false},
                                           StepCase{"byte_FF", "\xFF", REPLACEMENT, 1, false},
                                           StepCase{"cut_short_at_end", "\xE2\x82", REPLACEMENT, 2, false},
                                           StepCase{"cut_short_by_ascii",
                                                    "\xF0\x9F\x98"
                                                    "A",
                                                    REPLACEMENT, 3, false},
                                           StepCase{"two_byte_lead_then_lead", "\xC3\xC3\xA4", REPLACEMENT, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReplaceCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplaceInvalid : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceInvalid, OneReplacementPerMaximalSubpart) {
    const auto& c = GetParam();
    EXPECT_EQ(replace_invalid_utf8(c.bytes), c.expected);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.expected);
    EXPECT_EQ(code_points_to_utf8(utf8_to_code_points(c.bytes)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceInvalid,
    ::testing::Values(ReplaceCase{"valid_unchanged", "Straße € 😀", "Straße € 😀"}, ReplaceCase{"empty", "", ""},
                      ReplaceCase{"overlong_is_three_errors", "a\xE0\x80\x80z", "a\uFFFD\uFFFD\uFFFDz"},
                      ReplaceCase{"surrogate_is_three_errors", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
                      ReplaceCase{"cut_short_is_one_error", "\xE2\x82z", "\uFFFDz"},
                      ReplaceCase{"latin1_bytes", "M\xE4rz", "M\uFFFDrz"},
                      // Beyond the eight-byte ASCII step the check must still see a bad byte at the very end.
                      ReplaceCase{"bad_byte_after_long_ascii", "0123456789abcdef\xFF", "0123456789abcdef\uFFFD"},
                      ReplaceCase{"bad_byte_inside_long_ascii",
                                  "01234567\x80"
                                  "9abcdefgh",
                                  "01234567\uFFFD9abcdefgh"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeUtf8Before, FindsOnlyASequenceEndingExactlyThere) {
    const std::string text = "a\xC3\xA4\xE2\x82\xAC\x80";
    EXPECT_FALSE(decode_utf8_before(text, text.size()).valid);  // the stray 80
    const Utf8Step euro = decode_utf8_before(text, text.size() - 1);
    EXPECT_TRUE(euro.valid);
    EXPECT_EQ(euro.code, U'€');
    EXPECT_EQ(euro.length, 3u);
    EXPECT_EQ(decode_utf8_before(text, 3).code, U'ä');
    EXPECT_EQ(decode_utf8_before(text, 1).code, U'a');
    EXPECT_FALSE(decode_utf8_before("\xE2\x82", 2).valid);
}

TEST(AppendUtf8, ReplacesWhatUtf8CannotCarry) {
    std::string out;
    for (const char32_t c : {U'A', char32_t{0xE4}, char32_t{0x20AC}, char32_t{0x1F600}, char32_t{0xD800},
                             char32_t{0xDFFF}, char32_t{0x110000}})
        append_utf8(out, c);
    EXPECT_EQ(out, "Aä€😀\uFFFD\uFFFD\uFFFD");
}

struct Utf16Case {
    const char* name;
    std::u16string units;
    std::string utf8;
};

void PrintTo(const Utf16Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf16 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16, ToUtf8) {
    EXPECT_EQ(utf16_to_utf8(GetParam().units), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf16,
                         ::testing::Values(Utf16Case{"bmp", u"Größe €", "Größe €"},
                                           Utf16Case{"pair", u"\U0001F600", "😀"},
                                           Utf16Case{"lone_lead", std::u16string{0xD83D, u'x'}, "\uFFFDx"},
                                           Utf16Case{"lone_trail", std::u16string{0xDE00}, "\uFFFD"},
                                           Utf16Case{"pair_reversed", std::u16string{0xDE00, 0xD83D}, "\uFFFD\uFFFD"},
                                           Utf16Case{"lead_at_end", std::u16string{u'a', 0xD83D}, "a\uFFFD"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16, FromUtf8RoundTripsAndReplaces) {
    const std::string text = "Größe € 😀 \U0010FFFF";
    EXPECT_EQ(utf8_to_utf16(text), u"Größe € 😀 \U0010FFFF");
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text);
    EXPECT_EQ(utf8_to_utf16("a\xFF\xE2\x82"), std::u16string(u"a\uFFFD\uFFFD"));
}

#ifdef _WIN32
TEST(Wide, MatchesTheWindowsConversions) {
    EXPECT_EQ(wide_to_utf8(L"C:\\März\\😀.pdf"), "C:\\März\\😀.pdf");
    EXPECT_EQ(utf8_to_wide("C:\\März\\😀.pdf"), L"C:\\März\\😀.pdf");
}
#endif

}  // namespace
