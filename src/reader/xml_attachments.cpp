#include "reader/xml_attachments.hpp"

#include <algorithm>
#include <array>

#include <openssl/evp.h>

#include "outlook_drop/payloads.hpp"

namespace kolvaro::reader {
namespace {

// One table lookup a character: white space, the alphabet, the padding, or anything else.
enum Class : unsigned char { OTHER, SPACE, SYMBOL, PAD };

constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> table{};
    for (const char c : std::string_view(" \t\n\r")) table[static_cast<unsigned char>(c)] = SPACE;
    for (const char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"))
        table[static_cast<unsigned char>(c)] = SYMBOL;
    table[static_cast<unsigned char>('=')] = PAD;
    return table;
}
constexpr std::array<unsigned char, 256> CLASSES = make_classes();

unsigned char class_of(char c) {
    return CLASSES[static_cast<unsigned char>(c)];
}

struct Shape {
    std::uintmax_t symbols = 0;  // alphabet characters
    int padding = 0;             // '=' at the end
};

std::optional<Shape> shape_of(std::string_view text) {
    Shape shape;
    for (const char c : text) {
        switch (class_of(c)) {
            case SPACE:
                break;
            case PAD:
                if (++shape.padding > 2) return std::nullopt;
                break;
            case SYMBOL:
                if (shape.padding > 0) return std::nullopt;
                ++shape.symbols;
                break;
            default:
                return std::nullopt;
        }
    }
    const auto rest = shape.symbols % 4;
    if (rest == 1) return std::nullopt;
    // Padding, where written, has to complete the last group exactly.
    if (shape.padding > 0 && (rest == 0 || static_cast<int>(4 - rest) != shape.padding)) return std::nullopt;
    return shape;
}

std::uintmax_t size_of(const Shape& shape) {
    const auto rest = shape.symbols % 4;
    return shape.symbols / 4 * 3 + (rest == 0 ? 0 : rest - 1);
}

std::string trimmed(std::string_view text) {
    return std::string(trim(text));
}

// The last component of a stored name, either separator counting; empty when none is left.
std::string last_component(std::string_view name) {
    std::string text(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    while (!text.empty() && text.back() == '/') text.pop_back();
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// A reference made usable as a file name: separators, characters that Windows refuses and
// control characters become "_".
std::string file_name_part(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool bad = u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        out.push_back(bad ? '_' : c);
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    return out;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    if (suffix.empty() || text.size() < suffix.size()) return false;
    return std::equal(
        suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](char a, char b) {
            const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            return low(a) == low(b);
        });
}

std::string made_name(std::string_view document_id, std::string_view mime, std::size_t position) {
    std::string base = file_name_part(document_id);
    if (base.empty()) base = "Anlage-" + std::to_string(position);
    const std::string_view suffix = suffix_for_mime(mime);
    if (!ends_with_ignoring_case(base, suffix)) base += suffix;
    // A reference may be a device name too ("CON" becomes "CON.pdf").
    std::string safe = outlook_drop::safe_filename(base);
    return safe.empty() ? "Anlage-" + std::to_string(position) + std::string(suffix) : safe;
}

XmlAttachment attachment_from(Element object, Element document, std::size_t position, std::uintmax_t each,
                              std::uintmax_t& budget) {
    const bool cii = object.local() == "AttachmentBinaryObject";
    XmlAttachment a;
    a.mime = trimmed(attribute_by_local_name(object, "mimeCode"));
    a.document_id = trimmed(child_text(document, cii ? "IssuerAssignedID" : "ID"));
    a.description = trimmed(child_text(document, cii ? "Name" : "DocumentDescription"));
    // Named by the invoice's sender: the rules for dropped files make it one that can be shown
    // and saved as it reads.
    a.name = outlook_drop::safe_filename(last_component(trimmed(attribute_by_local_name(object, "filename"))));
    if (a.name.empty()) a.name = made_name(a.document_id, a.mime, position);

    const std::string_view text = object.text();
    const auto size = decoded_base64_size(text);
    if (!size) {
        a.error = "Der Inhalt der Anlage ist kein gültiges Base64 und kann nicht gelesen werden.";
        return a;
    }
    if (*size > each) {
        a.error = "Die Anlage ist entpackt größer als 100 MB und wird nicht gelesen.";
        return a;
    }
    if (*size > budget) {
        a.error =
            "Die Anlagen der XML sind entpackt zusammen größer als 1000 MB; "
            "diese wird nicht mehr gelesen.";
        return a;
    }
    auto bytes = decode_base64(text);
    if (!bytes) {
        a.error = "Der Inhalt der Anlage ist kein gültiges Base64 und kann nicht gelesen werden.";
        return a;
    }
    budget -= bytes->size();
    a.data = std::make_shared<const std::string>(std::move(*bytes));
    return a;
}

}  // namespace

std::optional<std::uintmax_t> decoded_base64_size(std::string_view text) {
    const auto shape = shape_of(text);
    if (!shape) return std::nullopt;
    return size_of(*shape);
}

std::optional<std::string> decode_base64(std::string_view text) {
    const auto shape = shape_of(text);
    if (!shape) return std::nullopt;
    std::string out;
    out.reserve(static_cast<std::size_t>(size_of(*shape)));

    // Whole groups of four go to OpenSSL in chunks; the last group is completed with 'A' (zero
    // bits) instead of '=', and the bytes that stand for the padding are dropped again.
    constexpr std::size_t CHUNK = 64 * 1024;  // symbols, a multiple of 4
    std::string symbols;
    symbols.reserve(CHUNK);
    std::array<unsigned char, CHUNK / 4 * 3> decoded{};
    const auto flush = [&]() -> bool {
        if (symbols.empty()) return true;
        const int n = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(symbols.data()),
                                      static_cast<int>(symbols.size()));
        if (n != static_cast<int>(symbols.size() / 4 * 3)) return false;
        out.append(reinterpret_cast<const char*>(decoded.data()), static_cast<std::size_t>(n));
        symbols.clear();
        return true;
    };
    // Runs of symbols between the white space are copied whole.
    std::size_t at = 0;
    while (at < text.size()) {
        if (class_of(text[at]) != SYMBOL) {  // white space and the padding, checked above
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && end - at < CHUNK - symbols.size() && class_of(text[end]) == SYMBOL) ++end;
        symbols.append(text.data() + at, end - at);
        at = end;
        if (symbols.size() == CHUNK && !flush()) return std::nullopt;
    }
    const std::size_t rest = symbols.size() % 4;
    if (rest != 0) symbols.append(4 - rest, 'A');
    if (!flush()) return std::nullopt;
    if (rest != 0) out.resize(out.size() - (3 - (rest - 1)));
    return out;
}

std::string_view suffix_for_mime(std::string_view mime) {
    struct Entry {
        std::string_view mime;
        std::string_view suffix;
    };
    static constexpr Entry table[] = {
        {"application/pdf", ".pdf"},
        {"image/png", ".png"},
        {"image/jpeg", ".jpg"},
        {"image/gif", ".gif"},
        {"image/tiff", ".tif"},
        {"image/svg+xml", ".svg"},
        {"text/csv", ".csv"},
        {"text/plain", ".txt"},
        {"text/xml", ".xml"},
        {"application/xml", ".xml"},
        {"application/zip", ".zip"},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
        {"application/vnd.oasis.opendocument.spreadsheet", ".ods"},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"},
        {"application/msword", ".doc"},
        {"application/vnd.ms-excel", ".xls"},
    };
    std::string lower(trim(mime));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const Entry& e : table)
        if (e.mime == lower) return e.suffix;
    return {};
}

XmlAttachments read_xml_attachments(Element root, const XmlAttachmentLimits& limits) {
    XmlAttachments result;
    if (!root) return result;
    const XmlTree& tree = *root.tree();
    std::uintmax_t budget = limits.total;
    for (std::uint32_t i = root.index(); i < root.subtree_end(); ++i) {
        const Element element = tree.element(i);
        const std::string_view local = element.local();
        if (local == "AttachmentBinaryObject") {
            // ram:AdditionalReferencedDocument holds it directly.
            result.files.push_back(
                attachment_from(element, element.parent(), result.files.size() + 1, limits.each, budget));
        } else if (local == "EmbeddedDocumentBinaryObject") {
            // cac:AdditionalDocumentReference / cac:Attachment / cbc:EmbeddedDocumentBinaryObject
            result.files.push_back(
                attachment_from(element, element.parent().parent(), result.files.size() + 1, limits.each, budget));
        } else if (local == "URIID" && element.parent().local() == "AdditionalReferencedDocument") {
            const Element document = element.parent();
            XmlReference link{trimmed(element.text()), trimmed(child_text(document, "IssuerAssignedID")),
                              trimmed(child_text(document, "Name"))};
            // "#ef=name" points at a file embedded in the same PDF, which is listed already.
            if (!link.uri.empty() && link.uri.front() != '#') result.links.push_back(std::move(link));
        } else if (local == "URI" && element.parent().local() == "ExternalReference" &&
                   element.parent().parent().local() == "Attachment") {
            const Element document = element.parent().parent().parent();
            XmlReference link{trimmed(element.text()), trimmed(child_text(document, "ID")),
                              trimmed(child_text(document, "DocumentDescription"))};
            if (!link.uri.empty() && link.uri.front() != '#') result.links.push_back(std::move(link));
        }
    }
    return result;
}

}  // namespace kolvaro::reader
