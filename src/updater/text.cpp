/*
 * Trims, lower-cases, cuts and quotes UTF-8 text and recognises SHA-256 strings. utf8_prefix and
 * quoted walk the text with step_at, which moves on by at least one byte over malformed input, so
 * both loops come to an end. The view from utf8_prefix points into the caller's text and must not
 * outlive it.
 */
#include "updater/text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "text/unicode.hpp"
#include "text/utf.hpp"

namespace kolvaro::updater::detail {
namespace {

// One code point, or one byte of a sequence that is not well-formed.
kolvaro::text::Utf8Step step_at(std::string_view text, std::size_t pos) {
    kolvaro::text::Utf8Step step = kolvaro::text::decode_utf8(text, pos);
    if (!step.valid) step.length = 1;
    return step;
}

}  // namespace

std::string_view trim_space(std::string_view text) {
    return kolvaro::text::trim(text);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The explicit range keeps the result independent of the locale and leaves the bytes of
        // multi-byte characters alone.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_chars) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < max_chars && pos < text.size(); ++n) {
        pos += step_at(text, pos).length;
    }
    // pos always lies on a step boundary, so no character is split: "äbc" with max_chars 2 moves
    // pos to 2, then 3, and gives "äb".
    return text.substr(0, pos);
}

std::string quoted(std::string_view text) {
    const bool has_single = text.find('\'') != std::string_view::npos;
    const bool has_double = text.find('"') != std::string_view::npos;
    const char quote = has_single && !has_double ? '"' : '\'';
    std::string out(1, quote);
    const auto hex = [&out](unsigned value) {
        std::array<char, 8> buffer{};
        std::snprintf(buffer.data(), buffer.size(), "\\x%02x", value);
        out += buffer.data();
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const auto d = step_at(text, pos);
        if (!d.valid) {
            hex(static_cast<unsigned char>(text[pos]));
        } else if (d.code == '\\' || d.code == static_cast<char32_t>(quote)) {
            out += '\\';
            out += static_cast<char>(d.code);
        } else if (d.code == '\n') {
            out += "\\n";
        } else if (d.code == '\r') {
            out += "\\r";
        } else if (d.code == '\t') {
            out += "\\t";
        } else if (d.code < 0x20 || (d.code >= 0x7F && d.code <= 0x9F)) {
            // Prints the code point, not its bytes: U+0085, stored as C2 85, becomes \x85.
            hex(static_cast<unsigned>(d.code));
        } else {
            out += text.substr(pos, d.length);
        }
        pos += d.length;
    }
    out += quote;
    return out;
}

bool is_sha256_hex(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace kolvaro::updater::detail
