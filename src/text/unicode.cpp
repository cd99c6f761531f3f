/*
 * Trims, upper-cases and case-folds UTF-8 text, leaving the Unicode data to ICU and handling plain
 * ASCII directly where that is cheap. Folding starts in a byte loop and passes everything from the
 * first non-ASCII byte on to ICU, through a case map that is opened once and shared. Trimming
 * returns a view into the caller's text, so that text has to outlive the result.
 */
#include "text/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>

#include "text/utf.hpp"

namespace kolvaro::text {
namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// Opened on first use, which C++ guarantees to happen once even with several threads. If opening
// fails the pointer stays null for good, and append_folded_icu then copies its text unfolded.
UCaseMap* case_map() {
    static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, CaseMapCloser>(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
    }();
    return map.get();
}

// The text must not be a view into out, because resizing may move the buffer it points to.
void append_folded_icu(std::string& out, std::string_view text) {
    UCaseMap* const map = case_map();
    const auto old_size = out.size();
    // Folding grows UTF-8 text by at most three times (ΐ, 2 bytes, folds to 6); try a little more
    // first and retry with the exact size ICU reports.
    auto capacity = static_cast<std::int32_t>(text.size() + text.size() / 2 + 16);
    // Twenty copies of ΐ are 40 bytes and get a capacity of 40 + 20 + 16 = 76; they fold to 120,
    // so the first attempt overflows and the second runs with exactly 120. ICU then has no room
    // for a terminating zero, which is only a warning and passes U_SUCCESS.
    for (int attempt = 0; attempt < 2 && map != nullptr; ++attempt) {
        out.resize(old_size + static_cast<std::size_t>(capacity));
        UErrorCode status = U_ZERO_ERROR;
        const auto length = ucasemap_utf8FoldCase(map, out.data() + old_size, capacity, text.data(),
                                                  static_cast<std::int32_t>(text.size()), &status);
        if (U_SUCCESS(status)) {
            out.resize(old_size + static_cast<std::size_t>(length));
            return;
        }
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        capacity = length;
    }
    // Removes the scratch space of the failed attempt, so that the unfolded text follows directly
    // on the old content.
    out.resize(old_size);
    out.append(text);
}

}  // namespace

bool is_white_space(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

std::string_view trim(std::string_view text) {
    // Most texts begin and end in ASCII, where only tab to carriage return and the space are
    // white space: no decoding and no property look-up for them.
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    const auto ascii_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0;
    while (begin < text.size()) {
        if (ascii(text[begin])) {
            if (!ascii_space(text[begin])) break;
            ++begin;
            continue;
        }
        const Utf8Step step = decode_utf8(text, begin);
        if (!step.valid || !is_white_space(step.code)) break;
        begin += step.length;
    }
    std::size_t end = text.size();
    // Stopping at begin makes text of nothing but white space come out empty.
    while (end > begin) {
        if (ascii(text[end - 1])) {
            if (!ascii_space(text[end - 1])) break;
            --end;
            continue;
        }
        const Utf8Step step = decode_utf8_before(text, end);
        if (!step.valid || !is_white_space(step.code)) break;
        end -= step.length;
    }
    return text.substr(begin, end - begin);
}

std::string to_upper(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The locale is passed explicitly because toUpper() without one follows the process default.
    unicode.toUpper(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

void append_folded(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) break;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : static_cast<char>(c));
        ++i;
    }
    // Folding treats each code point by itself, so the split does not alter the result: "Straße"
    // gives "stra" from the loop and "sse" from ICU.
    if (i < text.size()) append_folded_icu(out, text.substr(i));
}

std::string fold_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_folded(out, text);
    return out;
}

}  // namespace kolvaro::text
