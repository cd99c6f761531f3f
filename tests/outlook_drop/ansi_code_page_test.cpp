// Windows only: ANSI names are read in the system's active code page.
#include <gtest/gtest.h>

#include <windows.h>

#include "outlook_drop/payloads.hpp"
#include "outlook_drop/text.hpp"

using namespace kolvaro::outlook_drop;
using namespace std::literals;

// The expected text comes from MultiByteToWideChar itself, so it follows the code page of the
// machine and is not tied to one.
TEST(AnsiEncoding, IsTheActiveCodePageOnWindows) {
    const std::string bytes = "Re\xE4\x80\x81 1.pdf"s;
    wchar_t wide[64];
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide, 64);
    ASSERT_GT(length, 0);
    const std::string expected = text::utf16_to_utf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide), static_cast<std::size_t>(length)));
    RecordProperty("code_page", static_cast<int>(GetACP()));
    // The s suffix keeps the embedded zero in the string; "tail" behind it must not show up in the
    // result.
    EXPECT_EQ(decode_zero_terminated(bytes + "\0tail"s, ANSI_ENCODING, 1), expected) << "code page " << GetACP();
    EXPECT_EQ(decode_zero_terminated("Rechnung.pdf\0"s, ANSI_ENCODING, 1), "Rechnung.pdf");
    // In 1252 the bytes E4 and 80 are "ä" and "€"; 81 has no character there, so the check stops
    // before it.
    if (GetACP() == 1252) {
        EXPECT_TRUE(expected.starts_with("Reä€")) << expected;
    }
}
