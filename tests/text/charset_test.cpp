#include "text/charset.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace kolvaro::text;
using namespace std::literals;

namespace {

TEST(Charset, UnknownNameIsNone) {
    EXPECT_FALSE(Charset::open("no-such-charset").has_value());
    EXPECT_FALSE(Charset::open("").has_value());
}

TEST(Charset, AliasesShareTheCanonicalName) {
    const auto latin1 = Charset::open("latin1");
    const auto iso = Charset::open("ISO-8859-1");
    ASSERT_TRUE(latin1 && iso);
    EXPECT_EQ(latin1->canonical_name(), iso->canonical_name());
    EXPECT_NE(latin1->canonical_name(), Charset::open("UTF-8")->canonical_name());
}

struct ConvertCase {
    const char* name;
    const char* charset;
    std::string bytes;
    std::optional<std::string> utf8;
};

void PrintTo(const ConvertCase& c, std::ostream* os) {
    *os << c.name;
}

class ToUtf8 : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ToUtf8, Strict) {
    auto charset = Charset::open(GetParam().charset);
    ASSERT_TRUE(charset);
    EXPECT_EQ(charset->to_utf8(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToUtf8,
                         ::testing::Values(ConvertCase{"latin9_euro", "ISO-8859-15", "5 \xA4 M\xE4rz", "5 € März"},
                                           ConvertCase{"empty", "ISO-8859-15", "", ""},
                                           ConvertCase{"shift_jis", "Shift_JIS", "\x93\xFA\x96\x7B", "日本"},
                                           ConvertCase{"shift_jis_cut_short", "Shift_JIS", "\x93\xFA\x96",
                                                       std::nullopt},
                                           ConvertCase{"utf8_invalid", "UTF-8", "a\xFF", std::nullopt},
                                           // Bigger than one pass through the conversion buffer.
                                           ConvertCase{"long_latin1", "ISO-8859-1", std::string(100'000, '\xE4'),
                                                       [] {
                                                           std::string s;
                                                           for (int i = 0; i < 100'000; ++i) s += "ä";
                                                           return s;
                                                       }()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Charset, DecodeOneIsOneBmpCodePointOrNothing) {
    auto sjis = Charset::open("Shift_JIS");
    ASSERT_TRUE(sjis);
    EXPECT_EQ(sjis->max_bytes_per_char(), 2);
    EXPECT_EQ(sjis->decode_one("\x93\xFA"), 0x65E5);  // 日
    EXPECT_EQ(sjis->decode_one("A"), 'A');
    EXPECT_EQ(sjis->decode_one("AB"), -1);    // two characters
    EXPECT_EQ(sjis->decode_one("\x93"), -1);  // cut short
    auto utf8 = Charset::open("UTF-8");
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->decode_one("\xF0\x9F\x98\x80"), -1);  // beyond the BMP
    EXPECT_EQ(utf8->decode_one("\xC3\xA4"), 0xE4);
}

TEST(Charset, MovedFromKeepsWorkingInItsNewHome) {
    auto opened = Charset::open("windows-1252");
    ASSERT_TRUE(opened);
    Charset moved = std::move(*opened);
    EXPECT_EQ(moved.to_utf8("\x80"), "€");
}

}  // namespace
