/*
 * Converts between UTF-8, UTF-16 and code points, and checks or repairs UTF-8. Reading UTF-8 rests
 * on decode_utf8, whose step length is at least one even for bad bytes, so loops that advance by
 * it always end. Writing UTF-8 goes through append_utf8, which replaces what cannot be encoded.
 * Ill-formed input therefore turns into U+FFFD in the conversions instead of raising an error.
 */
#include "text/utf.hpp"

#include <cstdint>
#include <cstring>

namespace kolvaro::text {

// Each trail byte adds six bits: E2 82 AC starts with 2 from the lead, becomes 0x82 and ends as
// 0x20AC, the euro sign.
Utf8Step decode_utf8(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t trail_count = 0;
    char32_t code = 0;
    // The range of the first trail byte is what excludes overlong forms, surrogates and values
    // beyond U+10FFFF; every later trail byte is 80..BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail_count = 1, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail_count = 2, code = lead & 0x0Fu;
        // Without these limits E0 9F would begin an overlong form, ED A0 the surrogate U+D800, F0
        // 8F another overlong form and F4 90 the value 0x110000.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail_count = 3, code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Stray trail bytes 80..BF, the leads C0 and C1, which could only begin overlong forms,
        // and F5..FF end up here.
        return {REPLACEMENT, 1, false};
    }
    for (std::size_t i = 1; i <= trail_count; ++i) {
        // At this point i counts the bytes accepted so far and leaves out the offending one, which
        // the caller reads afresh: E2 82 41 gives an invalid step of length 2 and then "A".
        if (pos + i >= text.size() || byte(i) < low || byte(i) > high) return {REPLACEMENT, i, false};
        low = 0x80;
        high = 0xBF;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    return {code, trail_count + 1, true};
}

// Tries the start positions from nearest to farthest, at most four bytes back, the longest UTF-8
// sequence.
Utf8Step decode_utf8_before(std::string_view text, std::size_t end) {
    for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
        const Utf8Step step = decode_utf8(text, end - length);
        // The length has to match as well: for "a" followed by a stray 80, the attempt at length 2
        // decodes a valid "a" that ends one byte too early.
        if (step.valid && step.length == length) return step;
    }
    return {REPLACEMENT, 1, false};
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Invoices are mostly ASCII; eight bytes at a time skip it.
        if (text.size() - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            // The mask picks the top bit of each byte, so the test does not depend on byte order.
            // A word with any non-ASCII byte falls through to a single step, after which the word
            // test is tried again.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const Utf8Step step = decode_utf8(text, i);
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    // Only a first guess: a single bad byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = decode_utf8(text, i);
        if (step.valid)
            out.append(text.substr(i, step.length));
        else
            append_utf8(out, REPLACEMENT);
        i += step.length;
    }
    return out;
}

void append_utf8(std::string& out, char32_t code_point) {
    // Has to precede the length branches, since a surrogate would otherwise be written as an
    // ordinary three-byte sequence.
    if (code_point > 0x10FFFF || is_surrogate(code_point)) code_point = REPLACEMENT;
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        // U+1F600 comes out as F0 9F 98 80.
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::u32string utf8_to_code_points(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = decode_utf8(text, i);
        out += step.code;
        i += step.length;
    }
    return out;
}

std::string code_points_to_utf8(std::u32string_view code_points) {
    std::string out;
    out.reserve(code_points.size());
    for (const char32_t code_point : code_points) append_utf8(out, code_point);
    return out;
}

std::string utf16_to_utf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // The bounds test comes before the look at the next unit, so a lead surrogate at the very
        // end counts as unpaired.
        if (is_lead_surrogate(unit) && i + 1 < units.size() && is_trail_surrogate(units[i + 1])) {
            append_utf8(out, combine_surrogates(unit, units[i + 1]));
            // The trail surrogate is already used up; reading it again would add a U+FFFD.
            ++i;
        } else {
            append_utf8(out, unit);  // a lone surrogate becomes U+FFFD there
        }
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = decode_utf8(text, i);
        if (step.code >= 0x10000) {
            // For U+1F600 the remainder is 0xF600, whose upper ten bits give D83D and lower ten
            // DE00.
            out += static_cast<char16_t>(0xD800 + ((step.code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((step.code - 0x10000) & 0x3FF));
        } else {
            // One unit is enough, because decode_utf8 yields no surrogates and gives U+FFFD for
            // bad bytes.
            out += static_cast<char16_t>(step.code);
        }
        i += step.length;
    }
    return out;
}

#ifdef _WIN32
std::string wide_to_utf8(std::wstring_view wide) {
    // The cast below reads wchar_t storage as UTF-16 units, which needs both types to have the
    // same size.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::wstring utf8_to_wide(std::string_view text) {
    const std::u16string units = utf8_to_utf16(text);
    return std::wstring(units.begin(), units.end());
}
#endif

}  // namespace kolvaro::text
