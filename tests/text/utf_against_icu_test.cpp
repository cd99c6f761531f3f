// The hand-written UTF-8 decoder against ICU's: the Windows build has only the former, and the
// reader used to decode with the latter, so the two must agree byte for byte.

#include <unicode/utf8.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/utf.hpp"

using namespace kolvaro::text;

namespace {

void expect_same_steps(const std::string& bytes) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::int32_t at = 0;
    while (at < length) {
        const std::int32_t start = at;
        UChar32 c;
        U8_NEXT(s, at, length, c);
        const Utf8Step step = decode_utf8(bytes, static_cast<std::size_t>(start));
        ASSERT_EQ(step.valid, c >= 0) << testing::PrintToString(bytes) << " at " << start;
        if (step.valid) {
            ASSERT_EQ(step.code, static_cast<char32_t>(c)) << testing::PrintToString(bytes);
        }
        ASSERT_EQ(step.length, static_cast<std::size_t>(at - start)) << testing::PrintToString(bytes);
    }
}

// Every lead byte with every second byte, and the second byte followed by a trail byte, a byte
// outside the trail range and nothing: all the ways a sequence can go right or wrong.
TEST(Utf8AgainstIcu, EveryLeadAndSecondByte) {
    for (int lead = 0; lead < 256; ++lead) {
        for (int second = 0; second < 256; ++second) {
            for (const char* tail : {"", "\x80", "\xBF\x80", "A",
                                     "\x80"
                                     "A",
                                     "\xC0"}) {
                std::string bytes{static_cast<char>(lead), static_cast<char>(second)};
                bytes += tail;
                expect_same_steps(bytes);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(Utf8AgainstIcu, ValidityAndReplacement) {
    for (int lead = 0x80; lead < 256; ++lead) {
        for (int second = 0x70; second < 0xD0; ++second) {
            const std::string bytes{'a', static_cast<char>(lead), static_cast<char>(second), '\x80', 'z'};
            const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
            const auto length = static_cast<std::int32_t>(bytes.size());
            std::string icu_replaced;
            bool icu_valid = true;
            for (std::int32_t at = 0; at < length;) {
                const std::int32_t start = at;
                UChar32 c;
                U8_NEXT(s, at, length, c);
                if (c < 0) {
                    icu_valid = false;
                    icu_replaced += "\uFFFD";
                } else {
                    icu_replaced.append(bytes, static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
                }
            }
            ASSERT_EQ(is_valid_utf8(bytes), icu_valid) << testing::PrintToString(bytes);
            ASSERT_EQ(replace_invalid_utf8(bytes), icu_replaced) << testing::PrintToString(bytes);
        }
    }
}

}  // namespace
