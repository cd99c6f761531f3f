#include "text/unicode.hpp"

#include <gtest/gtest.h>

#include <set>
#include <ostream>
#include <string>

using namespace kolvaro::text;
using namespace std::literals;

namespace {

// The White_Space property is stable: exactly these code points.
TEST(WhiteSpace, IsTheUnicodeProperty) {
    std::set<char32_t> expected{0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t c = 0x09; c <= 0x0D; ++c) expected.insert(c);
    for (char32_t c = 0x2000; c <= 0x200A; ++c) expected.insert(c);
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        ASSERT_EQ(is_white_space(c), expected.contains(c)) << std::hex << static_cast<unsigned>(c);
}

struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

std::string case_name(const ::testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class Trim : public ::testing::TestWithParam<TextCase> {};
TEST_P(Trim, BothEnds) {
    EXPECT_EQ(trim(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, Trim,
                         ::testing::Values(TextCase{"ascii", " \t\r\n abc \n", "abc"},
                                           TextCase{"inner_space_kept", "  a b  ", "a b"},
                                           TextCase{"unicode_spaces", "\u00A0\u2003abc\u3000\u202F", "abc"},
                                           TextCase{"only_space", " \u00A0 ", ""}, TextCase{"empty", "", ""},
                                           // Not space: zero width space, and bytes that are no UTF-8.
                                           TextCase{"zero_width_space_kept", "\u200Babc\u200B", "\u200Babc\u200B"},
                                           TextCase{"invalid_byte_stops", " \xA0 abc \xA0 ", "\xA0 abc \xA0"},
                                           TextCase{"cut_sequence_at_end", "abc \xE2\x80", "abc \xE2\x80"}),
                         case_name);

class ToUpper : public ::testing::TestWithParam<TextCase> {};
TEST_P(ToUpper, FullMapping) {
    EXPECT_EQ(to_upper(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, ToUpper,
                         ::testing::Values(TextCase{"ascii", "pdf", "PDF"}, TextCase{"sharp_s", "straße", "STRASSE"},
                                           TextCase{"no_turkish_i", "i", "I"},
                                           TextCase{"one_to_three", "\u0390", "\u0399\u0308\u0301"},
                                           TextCase{"invalid_replaced", "a\xFF", "A\uFFFD"}, TextCase{"empty", "", ""}),
                         case_name);

class FoldCase : public ::testing::TestWithParam<TextCase> {};
TEST_P(FoldCase, FullDefaultFolding) {
    EXPECT_EQ(fold_case(GetParam().input), GetParam().expected);
    std::string appended = "X";
    append_folded(appended, GetParam().input);
    EXPECT_EQ(appended, "X" + GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, FoldCase,
                         ::testing::Values(TextCase{"ascii", "Rechnung 2024-A", "rechnung 2024-a"},
                                           TextCase{"sharp_s_and_capital", "Straße STRASSE", "strasse strasse"},
                                           TextCase{"capital_sharp_s", "\u1E9E", "ss"},
                                           TextCase{"ascii_then_unicode", "ABC Ä", "abc ä"},
                                           TextCase{"grows_threefold", "\u0390", "\u03B9\u0308\u0301"},
                                           TextCase{"no_turkish_i", "I\u0130", "ii\u0307"},
                                           TextCase{"invalid_kept", "\xC4rger", "\xC4rger"}),
                         case_name);

TEST(FoldCase, LongTextGrowingBeyondTheFirstGuess) {
    std::string input;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        input += "\u0390";
        expected += "\u03B9\u0308\u0301";
    }
    EXPECT_EQ(fold_case(input), expected);
}

}  // namespace
