#include "reader/xml_parse.hpp"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "reader/errors.hpp"
#include "reader/xml_error_text.hpp"
#include "reader/xml_tree_builder.hpp"
#include "text/charset.hpp"
#include "text/utf.hpp"

namespace kolvaro::reader {
namespace {

constexpr char NS_SEPARATOR = '\x01';  // cannot occur in XML 1.0 text, hence not in a URI

constexpr const char* MSG_EMPTY = "Die XML-Datei ist leer.";
constexpr const char* MSG_TOO_LARGE = "Die XML-Datei ist größer als 50 MB und wird nicht geöffnet.";
constexpr const char* MSG_DTD =
    "Die XML-Datei enthält eine DTD oder Entitätsdefinition und wird aus Sicherheitsgründen "
    "nicht geöffnet.";
constexpr const char* MSG_MALFORMED = "Die XML-Datei ist nicht wohlgeformt: ";
constexpr const char* MSG_TOO_DEEP = "Die XML-Datei ist tiefer als 1.000 Ebenen verschachtelt und wird nicht geöffnet.";
static_assert(MAX_XML_DEPTH == 1000, "MSG_TOO_DEEP names the limit");

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool has_dtd_marker(std::string_view data) {
    std::string head(data.substr(0, DTD_SCAN_BYTES));
    std::transform(head.begin(), head.end(), head.begin(), ascii_lower);
    return head.find("<!doctype") != std::string::npos || head.find("<!entity") != std::string::npos;
}

// --- encodings expat does not know, through ICU -----------------------------------------------

int convert_multibyte(void* data, const char* s) {
    return static_cast<text::Charset*>(data)->decode_one(std::string_view(s, 2));
}

void release_converter(void* data) {
    delete static_cast<text::Charset*>(data);
}

// Single-byte encodings go through the 256-entry map; double-byte ones whose lead byte alone
// says that a second byte follows (Shift_JIS, GBK, Big5, EUC-KR) through the convert callback.
// Anything else stays unknown and expat reports it as such.
// No exception may unwind through expat: running out of memory here leaves the name unknown.
int XMLCALL unknown_encoding(void*, const XML_Char* name, XML_Encoding* info) try {
    auto charset = text::Charset::open(name);
    if (!charset) return XML_STATUS_ERROR;
    const int max_size = charset->max_bytes_per_char();
    if (max_size > 2) return XML_STATUS_ERROR;
    bool multibyte = false;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        info->map[b] = charset->decode_one(std::string_view(&byte, 1));
        if (info->map[b] >= 0 || max_size == 1) continue;
        for (int second = 0x40; second < 0xFF; ++second) {
            const char pair[2] = {byte, static_cast<char>(second)};
            if (charset->decode_one(std::string_view(pair, 2)) >= 0) {
                info->map[b] = -2;
                multibyte = true;
                break;
            }
        }
    }
    if (multibyte) {
        info->data = new text::Charset(std::move(*charset));
        info->convert = convert_multibyte;
        info->release = release_converter;
    }
    return XML_STATUS_OK;
} catch (...) {
    return XML_STATUS_ERROR;
}

// --- parse events -----------------------------------------------------------------------------

// Raw names are the namespace URI and the local name, and a document uses a few dozen URIs,
// each some 80 bytes long: the length with the last 16 bytes tell the names apart as well as
// all of them, at a fraction of the cost, once per element.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
        return std::hash<std::string_view>{}(s.substr(s.size() > 16 ? s.size() - 16 : 0)) ^
               (s.size() * 0x9E3779B97F4A7C15u);
    }
};

struct ParseState {
    explicit ParseState(std::size_t size) : builder(size) {}

    XML_Parser parser = nullptr;
    XmlTreeBuilder builder;
    // expat's "uri<sep>local" → interned "{uri}local"; converted once per distinct raw name.
    std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> names;
    bool dtd_seen = false;
    std::exception_ptr failure;  // exceptions must not unwind through expat's C frames

    std::uint32_t intern(const XML_Char* raw_name) {
        const std::string_view raw(raw_name);
        if (const auto it = names.find(raw); it != names.end()) return it->second;
        std::string braced;
        if (const auto sep = raw.find(NS_SEPARATOR); sep != std::string_view::npos) {
            braced.reserve(raw.size() + 1);
            braced += '{';
            braced += raw.substr(0, sep);
            braced += '}';
            braced += raw.substr(sep + 1);
        } else {
            braced = raw;
        }
        const auto id = builder.add_name(std::move(braced));
        names.emplace(raw, id);
        return id;
    }

    template <class F>
    void guarded(F&& f) {
        try {
            f();
        } catch (...) {
            failure = std::current_exception();
            XML_StopParser(parser, XML_FALSE);
        }
    }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& st = *static_cast<ParseState*>(data);
    st.guarded([&] {
        if (st.builder.open_elements() >= MAX_XML_DEPTH) throw InvoiceReadError(MSG_TOO_DEEP);
        st.builder.start_element(st.intern(name));
        for (; atts[0]; atts += 2) st.builder.add_attribute(st.intern(atts[0]), atts[1]);
    });
}

void XMLCALL on_end(void* data, const XML_Char*) {
    auto& st = *static_cast<ParseState*>(data);
    st.guarded([&] { st.builder.end_element(); });
}

void XMLCALL on_characters(void* data, const XML_Char* s, int len) {
    auto& st = *static_cast<ParseState*>(data);
    st.guarded([&] { st.builder.characters(std::string_view(s, static_cast<std::size_t>(len))); });
}

void refuse_dtd(void* data) {
    auto& st = *static_cast<ParseState*>(data);
    st.dtd_seen = true;
    XML_StopParser(st.parser, XML_FALSE);
}

void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    refuse_dtd(data);
}

void XMLCALL on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                       const XML_Char*, const XML_Char*) {
    refuse_dtd(data);
}

struct ParserDeleter {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

// --- decoding for display ---------------------------------------------------------------------

using text::append_utf8;

bool decode_utf16(std::string_view data, std::string& out) {
    bool big_endian = false;
    if (data.size() >= 2 && data[0] == '\xFE' && data[1] == '\xFF') {
        big_endian = true;
        data.remove_prefix(2);
    } else if (data.size() >= 2 && data[0] == '\xFF' && data[1] == '\xFE') {
        data.remove_prefix(2);
    }
    if (data.size() % 2 != 0) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t units = data.size() / 2;
    auto unit = [&](std::size_t i) -> char16_t {
        return static_cast<char16_t>(big_endian ? (b[2 * i] << 8) | b[2 * i + 1] : (b[2 * i + 1] << 8) | b[2 * i]);
    };
    std::string result;
    result.reserve(data.size());
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (!text::is_surrogate(u)) {
            append_utf8(result, u);
        } else if (text::is_lead_surrogate(u) && i + 1 < units && text::is_trail_surrogate(unit(i + 1))) {
            append_utf8(result, text::combine_surrogates(u, unit(i + 1)));
            ++i;
        } else {
            return false;
        }
    }
    out = std::move(result);
    return true;
}

// Windows-1252 leaves 81, 8D, 8F, 90 and 9D unassigned; ICU's table maps them to C1 controls,
// so the table lives here.
constexpr std::array<char16_t, 32> CP1252_80_9F = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool decode_windows1252(std::string_view data, std::string& out) {
    std::string result;
    result.reserve(data.size() + data.size() / 8);
    for (const char ch : data) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            result += ch;
        } else if (b < 0xA0) {
            const char16_t c = CP1252_80_9F[b - 0x80];
            if (c == 0) return false;
            append_utf8(result, c);
        } else {
            append_utf8(result, b);
        }
    }
    out = std::move(result);
    return true;
}

std::string canonical_charset_name(const std::string& name) {
    const auto charset = text::Charset::open(name);
    return charset ? charset->canonical_name() : std::string();
}

enum class Decoded { failed, unchanged, into_out };

Decoded changed_or_not(bool ok, std::string_view data, const std::string& out) {
    if (!ok) return Decoded::failed;
    return out == data ? Decoded::unchanged : Decoded::into_out;
}

// A name that ICU maps to UTF-8, UTF-16 or Windows-1252 is decoded by the same rules as the
// fallbacks; any other known name by ICU, strictly. Unknown names fail.
Decoded decode_declared(const std::string& name, std::string_view data, std::string& out) {
    auto charset = text::Charset::open(name);
    if (!charset) return Decoded::failed;
    const std::string canonical = charset->canonical_name();
    static const std::string utf8 = canonical_charset_name("UTF-8");
    static const std::string utf16 = canonical_charset_name("UTF-16");
    static const std::string cp1252 = canonical_charset_name("windows-1252");
    if (canonical == utf8) return text::is_valid_utf8(data) ? Decoded::unchanged : Decoded::failed;
    if (canonical == utf16) return changed_or_not(decode_utf16(data, out), data, out);
    if (canonical == cp1252) return changed_or_not(decode_windows1252(data, out), data, out);
    auto decoded = charset->to_utf8(data);
    if (decoded) out = std::move(*decoded);
    return changed_or_not(decoded.has_value(), data, out);
}

bool is_regex_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f');
}

// The first `encoding\s*=\s*['"]([^'"]+)` in the first 300 bytes seen as ASCII, ignoring case.
std::optional<std::string> declared_encoding(std::string_view data) {
    std::string head;
    for (const char c : data.substr(0, 300))
        if (static_cast<unsigned char>(c) < 0x80) head += c;
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
    for (auto at = lower.find("encoding"); at != std::string::npos; at = lower.find("encoding", at + 1)) {
        std::size_t i = at + 8;
        while (i < head.size() && is_regex_space(head[i])) ++i;
        if (i >= head.size() || head[i] != '=') continue;
        ++i;
        while (i < head.size() && is_regex_space(head[i])) ++i;
        if (i >= head.size() || (head[i] != '"' && head[i] != '\'')) continue;
        ++i;
        const auto end = head.find_first_of("\"'", i);
        const auto name = head.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (!name.empty()) return name;
    }
    return std::nullopt;
}

}  // namespace

bool looks_like_xml(std::string_view data) {
    if (data.size() >= 2 && ((data[0] == '\xFF' && data[1] == '\xFE') || (data[0] == '\xFE' && data[1] == '\xFF')))
        return true;
    const auto start = data.find_first_not_of(std::string_view("\xEF\xBB\xBF\x00\x09\x0D\x0A\x20", 8));
    return start != std::string_view::npos && data[start] == '<';
}

std::shared_ptr<const XmlTree> safe_parse_xml(std::string_view data,
                                              const std::function<void(std::size_t)>& after_slice) {
    if (data.empty()) throw InvoiceReadError(MSG_EMPTY);
    if (data.size() > MAX_XML_BYTES) throw InvoiceReadError(MSG_TOO_LARGE);
    return safe_parse_arriving_xml([data]() mutable { return std::exchange(data, std::string_view()); }, data.size(),
                                   after_slice);
}

std::shared_ptr<const XmlTree> safe_parse_arriving_xml(const std::function<std::string_view()>& next_piece,
                                                       std::size_t expected,
                                                       const std::function<void(std::size_t)>& after_slice) {
    // The head is looked at before the parser sees any of it; usually the first piece holds it.
    std::string_view piece = next_piece();
    std::string gathered;
    if (!piece.empty() && piece.size() < DTD_SCAN_BYTES) {
        do {
            gathered.append(piece);
            piece = next_piece();
        } while (!piece.empty() && gathered.size() < DTD_SCAN_BYTES);
    }
    const std::string_view head = gathered.empty() ? piece : std::string_view(gathered);
    if (has_dtd_marker(head)) throw InvoiceReadError(MSG_DTD);
    if (head.empty()) throw InvoiceReadError(MSG_EMPTY);

    ParseState st(expected);
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS(nullptr, NS_SEPARATOR));
    if (!parser) throw std::bad_alloc();
    st.parser = parser.get();
    XML_SetUserData(st.parser, &st);
    XML_SetElementHandler(st.parser, on_start, on_end);
    XML_SetCharacterDataHandler(st.parser, on_characters);
    XML_SetStartDoctypeDeclHandler(st.parser, on_doctype);
    XML_SetEntityDeclHandler(st.parser, on_entity);
    XML_SetParamEntityParsing(st.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUnknownEncodingHandler(st.parser, unknown_encoding, nullptr);
    // No external entity handler is set, so expat never loads anything from outside.

    // Fed in slices through expat's own buffer: XML_Parse copies its whole input into that
    // buffer first, which would double the document in memory.
    constexpr std::size_t SLICE = 1 << 20;
    XML_Status status = XML_STATUS_OK;
    std::size_t total = 0;
    const auto feed = [&](std::string_view data) {
        total += data.size();
        if (total > MAX_XML_BYTES) throw InvoiceReadError(MSG_TOO_LARGE);
        while (!data.empty() && status == XML_STATUS_OK) {
            const std::size_t n = std::min(SLICE, data.size());
            void* buffer = XML_GetBuffer(st.parser, static_cast<int>(n));
            if (buffer == nullptr) {
                status = XML_STATUS_ERROR;
                break;
            }
            std::memcpy(buffer, data.data(), n);
            status = XML_ParseBuffer(st.parser, static_cast<int>(n), XML_FALSE);
            data.remove_prefix(n);
            if (after_slice && status == XML_STATUS_OK) after_slice(n);
        }
    };
    if (!gathered.empty()) {
        feed(gathered);
        gathered = std::string();
    }
    // Once a piece parses, the next one is asked for; an empty one is the end of the document.
    for (; !piece.empty() && status == XML_STATUS_OK; piece = next_piece()) feed(piece);
    if (status == XML_STATUS_OK) status = XML_Parse(st.parser, nullptr, 0, XML_TRUE);
    if (st.failure) std::rethrow_exception(st.failure);
    if (st.dtd_seen) throw InvoiceReadError(MSG_DTD);
    if (status != XML_STATUS_OK) {
        const auto code = XML_GetErrorCode(st.parser);
        if (code == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
        throw InvoiceReadError(std::string(MSG_MALFORMED) + xml_error_text(code) + ": Zeile " +
                               std::to_string(XML_GetCurrentLineNumber(st.parser)) + ", Spalte " +
                               std::to_string(XML_GetCurrentColumnNumber(st.parser)));
    }
    return st.builder.finish();
}

std::optional<std::string> decode_xml_if_changed(std::string_view data) {
    if (data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF") return text::replace_invalid_utf8(data.substr(3));
    std::string out;
    if (const auto name = declared_encoding(data)) {
        switch (decode_declared(*name, data, out)) {
            case Decoded::unchanged:
                return std::nullopt;
            case Decoded::into_out:
                return out;
            case Decoded::failed:
                break;
        }
    }
    if (text::is_valid_utf8(data)) return std::nullopt;
    // The data is not valid UTF-8 and every result below is, so each of them differs from it.
    if (decode_utf16(data, out)) return out;
    if (decode_windows1252(data, out)) return out;
    return text::replace_invalid_utf8(data);
}

std::string decode_xml(std::string_view data) {
    auto changed = decode_xml_if_changed(data);
    return changed ? std::move(*changed) : std::string(data);
}

namespace {

// How many bytes a lead byte announces; 1 for ASCII and for bytes that lead nothing, which the
// validity test then judges.
std::size_t announced_length(char lead) {
    const auto c = static_cast<unsigned char>(lead);
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

// UTF-8 validity over pieces, each tested where it lies: only a sequence cut by the end of a
// piece is put together, from its at most three bytes and the start of the next.
bool packed_is_valid_utf8(const PackedBytes& data, std::size_t from) {
    bool valid = true;
    std::string cut;
    data.for_each_piece(from, [&](std::string_view piece) {
        if (!valid) return;
        if (!cut.empty()) {
            const std::size_t missing = std::min(announced_length(cut[0]) - cut.size(), piece.size());
            cut.append(piece.substr(0, missing));
            piece.remove_prefix(missing);
            if (cut.size() < announced_length(cut[0])) return;  // a piece shorter than the rest
            valid = text::is_valid_utf8(cut);
            cut.clear();
        }
        std::size_t keep = piece.size();
        for (std::size_t back = 1; back <= std::min<std::size_t>(3, piece.size()); ++back) {
            const char c = piece[piece.size() - back];
            if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
            if (announced_length(c) > back) keep = piece.size() - back;
            break;
        }
        valid = valid && text::is_valid_utf8(piece.substr(0, keep));
        cut.assign(piece.substr(keep));
    });
    return valid && cut.empty();
}

}  // namespace

std::optional<std::string> decode_xml_if_changed(const PackedBytes& data, std::size_t& skip) {
    skip = 0;
    const std::string head = data.read(0, std::min<std::size_t>(data.size(), 300));
    const bool bom = head.size() >= 3 && std::string_view(head).substr(0, 3) == "\xEF\xBB\xBF";
    bool plain = bom;
    if (!bom) {
        static const std::string utf8 = canonical_charset_name("UTF-8");
        // An unknown name is passed over, as by the whole-string decoding.
        const auto name = declared_encoding(head);
        const auto charset = name ? text::Charset::open(*name) : std::nullopt;
        plain = !charset || charset->canonical_name() == utf8;
    }
    // Valid UTF-8 as read, or after its byte-order mark, decodes to itself.
    if (plain && packed_is_valid_utf8(data, bom ? 3 : 0)) {
        skip = bom ? 3 : 0;
        return std::nullopt;
    }
    return decode_xml_if_changed(data.whole());
}

}  // namespace kolvaro::reader
