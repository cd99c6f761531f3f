#include "updater/text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace kolvaro::updater::detail {
namespace {

constexpr char32_t INVALID = 0xFFFFFFFF;

// Decodes one code point at text[pos]; length 1 and INVALID for a byte that starts no
// well-formed sequence.
struct Decoded {
    char32_t code;
    std::size_t length;
};

Decoded decode_at(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, minimum = 0x10000;
    } else {
        return {INVALID, 1};
    }
    if (pos + length > text.size()) {
        return {INVALID, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return {INVALID, 1};
        }
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {INVALID, 1};
    }
    return {code, length};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The length of the white space that ends text: step back over whole code points only.
std::size_t trailing_space_length(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t space = 0;
        for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
            const Decoded d = decode_at(text, end - length);
            if (d.code != INVALID && d.length == length) {
                space = is_white_space(d.code) ? length : 0;
                break;
            }
        }
        if (space == 0) {
            break;
        }
        end -= space;
    }
    return text.size() - end;
}

}  // namespace

std::string_view trim_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const Decoded d = decode_at(text, start);
        if (d.code == INVALID || !is_white_space(d.code)) {
            break;
        }
        start += d.length;
    }
    text.remove_prefix(start);
    text.remove_suffix(trailing_space_length(text));
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_chars) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < max_chars && pos < text.size(); ++n) {
        pos += decode_at(text, pos).length;
    }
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
        const Decoded d = decode_at(text, pos);
        if (d.code == INVALID) {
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
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace kolvaro::updater::detail
