#include "reader/xml_parse.hpp"

#include <gtest/gtest.h>

#include <expat.h>

#include "reader/errors.hpp"
#include "reader/xml_error_text.hpp"

namespace kolvaro::reader {
namespace {

using namespace std::string_literals;

const std::string DTD_MESSAGE =
    "Die XML-Datei enthält eine DTD oder Entitätsdefinition und wird aus Sicherheitsgründen "
    "nicht geöffnet.";

std::string parse_error(std::string_view data) {
    try {
        safe_parse_xml(data);
    } catch (const InvoiceReadError& e) {
        return e.what();
    }
    return "(parsed)";
}

// ASCII text as UTF-16 code units, little- or big-endian, optionally with a byte-order mark.
std::string utf16(std::u16string_view text, bool big_endian = false, bool bom = true) {
    std::string out;
    auto put = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    };
    if (bom) put(0xFEFF);
    for (const char16_t u : text) put(u);
    return out;
}

TEST(LooksLikeXml, LeadingBytesAndMarks) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"<r/>", true},
        {"\xEF\xBB\xBF<r/>", true},
        {" \r\n\t\xBF\xEF\xBB\x00\x00<"s, true},  // any mixture of the skipped bytes
        {"\xFF\xFE"
         "anything",
         true},
        {"\xFE\xFF", true},
        {"", false},
        {"   ", false},
        {"x<r/>", false},
        {"%PDF-1.7", false},
        {"\xFF"
         "<",
         false},
    };
    for (const auto& [data, expected] : cases) EXPECT_EQ(looks_like_xml(data), expected) << data;
}

struct Refusal {
    const char* label;
    std::string data;
    std::string message;
    friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.label; }
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithItsMessage) {
    EXPECT_EQ(parse_error(GetParam().data), GetParam().message);
}

// `levels` elements, each inside the one before.
std::string nested(std::size_t levels) {
    std::string data;
    for (std::size_t i = 0; i < levels; ++i) data += "<e>";
    for (std::size_t i = 0; i < levels; ++i) data += "</e>";
    return data;
}

std::string at_offset(std::size_t offset, std::string_view marker) {
    std::string data = "<r><!--";
    data.append(offset - data.size(), ' ');
    data += marker;
    data += " --></r>";
    return data;
}

INSTANTIATE_TEST_SUITE_P(
    SafeParseXml, Refused,
    ::testing::Values(
        Refusal{"Empty", "", "Die XML-Datei ist leer."},
        Refusal{"DoctypeMixedCase", "<?xml version='1.0'?><!DocTyPe r><r/>", DTD_MESSAGE},
        Refusal{"EntityInComment", "<r><!-- see <!ENTITY x 'y'> --></r>", DTD_MESSAGE},
        Refusal{"MarkerEndingAtTheScanLimit", at_offset(DTD_SCAN_BYTES - 9, "<!doctype"), DTD_MESSAGE},
        // In UTF-16 the marker's letters are not adjacent bytes; the parser refuses it.
        Refusal{"Utf16Doctype",
                utf16(u"<?xml version='1.0' encoding='UTF-16'?>"
                      u"<!DOCTYPE r [<!ENTITY e 'boom'>]><r>&e;</r>"),
                DTD_MESSAGE},
        Refusal{"NoElement", "<r>", "Die XML-Datei ist nicht wohlgeformt: kein Element gefunden: Zeile 1, Spalte 3"},
        Refusal{"Mismatch", "<r>\n  <a></b></r>",
                "Die XML-Datei ist nicht wohlgeformt: schließendes Tag passt nicht zum öffnenden: Zeile 2, "
                "Spalte 7"},
        Refusal{"UndefinedEntity", "<r>&ent;</r>",
                "Die XML-Datei ist nicht wohlgeformt: nicht definierte Entität: Zeile 1, Spalte 3"},
        Refusal{"BadEncodingName", "<?xml version=\"1.0\" encoding=\"UTF-8-W/O-BOM\"?><r/>",
                "Die XML-Datei ist nicht wohlgeformt: fehlerhafte XML-Deklaration: Zeile 1, Spalte 37"},
        Refusal{"UnknownEncoding", "<?xml version='1.0' encoding='x-no-such-charset'?><r/>",
                "Die XML-Datei ist nicht wohlgeformt: unbekannte Zeichenkodierung: Zeile 1, Spalte 30"},
        Refusal{"JunkAfterRoot", "<r/><s/>",
                "Die XML-Datei ist nicht wohlgeformt: Inhalt nach dem Wurzelelement: Zeile 1, Spalte 4"},
        Refusal{"Unclosed", "<r>\n<a b='1'\n",
                "Die XML-Datei ist nicht wohlgeformt: nicht geschlossenes Element: Zeile 2, Spalte 0"},
        Refusal{"InvalidToken", "<r>\x01</r>",
                "Die XML-Datei ist nicht wohlgeformt: ungültiges Zeichen: Zeile 1, Spalte 3"},
        Refusal{"DuplicateAttribute", "<r a='1' a='2'/>",
                "Die XML-Datei ist nicht wohlgeformt: doppeltes Attribut: Zeile 1, Spalte 9"},
        Refusal{"UnboundPrefix", "<x:r/>",
                "Die XML-Datei ist nicht wohlgeformt: nicht deklariertes Namensraum-Präfix: Zeile 1, "
                "Spalte 0"},
        Refusal{"OneLevelTooDeep", nested(MAX_XML_DEPTH + 1),
                "Die XML-Datei ist tiefer als 1.000 Ebenen verschachtelt und wird nicht geöffnet."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SafeParseXml, NestingUpToTheLimitIsParsed) {
    const auto tree = safe_parse_xml(nested(MAX_XML_DEPTH));
    EXPECT_EQ(tree->element_count(), MAX_XML_DEPTH);
    // The limit counts open elements, not elements: siblings at the deepest level are fine.
    std::string wide = nested(MAX_XML_DEPTH);
    wide.insert(wide.find("</e>") + 4, "<e/><e/>");
    EXPECT_EQ(safe_parse_xml(wide)->element_count(), MAX_XML_DEPTH + 2);
}

// Every code the installed parser can report has a German text (the parser names its codes until
// the first it does not know); none falls back to the parser's English.
TEST(XmlErrorText, EveryCodeHasAGermanText) {
    int code = XML_ERROR_NO_MEMORY;
    for (; XML_ErrorString(static_cast<XML_Error>(code)) != nullptr; ++code) {
        const std::string text = xml_error_text(code);
        EXPECT_FALSE(text.starts_with("unbekannter Fehler")) << code;
        EXPECT_NE(text, XML_ErrorString(static_cast<XML_Error>(code))) << code;
    }
    EXPECT_GT(code, XML_ERROR_AMPLIFICATION_LIMIT_BREACH);
    EXPECT_EQ(xml_error_text(9999), "unbekannter Fehler Nr. 9999");
}

TEST(SafeParseXml, MarkerBeyondTheScanIsOnlyAComment) {
    const auto tree = safe_parse_xml(at_offset(DTD_SCAN_BYTES - 8, "<!doctype"));
    EXPECT_EQ(tree->root().tag(), "r");
}

TEST(SafeParseXml, SizeLimitIsInclusive) {
    std::string data = "<r>";
    data.append(MAX_XML_BYTES - data.size() - 4, 'x');
    data += "</r>";
    ASSERT_EQ(data.size(), MAX_XML_BYTES);
    EXPECT_EQ(safe_parse_xml(data)->root().text().size(), MAX_XML_BYTES - 7);
    data += ' ';
    EXPECT_EQ(parse_error(data), "Die XML-Datei ist größer als 50 MB und wird nicht geöffnet.");
}

TEST(SafeParseXml, Utf16DocumentWithMark) {
    for (const bool big_endian : {false, true}) {
        const auto tree =
            safe_parse_xml(utf16(u"<?xml version='1.0' encoding='UTF-16'?><r a='\u00e4'>\u20ac</r>", big_endian));
        EXPECT_EQ(tree->root().text(), "\u20ac");
        EXPECT_EQ(tree->root().attribute(0).value, "\u00e4");
    }
}

// Bytes that come in drips parse as the whole, down to the error and its position: the end of
// the document is only known once no more come.
TEST(SafeParseArrivingXml, DripsParseAsTheWhole) {
    const std::string good = "<?xml version='1.0'?><r a='1'>x<b>\u00e4&amp;</b>tail<c/></r>\n";
    const std::string doctype = std::string(300, ' ') + "<!DOCTYPE r><r/>";
    const std::string cut = "<r><b>text</b><c";
    for (const std::size_t drip : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
        SCOPED_TRACE(drip);
        const auto arriving = [drip](const std::string& data) {
            return [rest = std::string_view(data), drip]() mutable {
                const auto piece = rest.substr(0, drip);
                rest.remove_prefix(piece.size());
                return piece;
            };
        };
        const auto tree = safe_parse_arriving_xml(arriving(good), good.size());
        const auto whole = safe_parse_xml(good);
        ASSERT_EQ(tree->element_count(), whole->element_count());
        for (std::uint32_t i = 0; i < tree->element_count(); ++i) {
            EXPECT_EQ(tree->element(i).tag(), whole->element(i).tag());
            EXPECT_EQ(tree->element(i).text(), whole->element(i).text());
            EXPECT_EQ(tree->element(i).tail(), whole->element(i).tail());
        }
        EXPECT_EQ(tree->root().attribute(0).value, "1");

        for (const std::string* refused : {&doctype, &cut}) {
            std::string message;
            try {
                safe_parse_arriving_xml(arriving(*refused), refused->size());
            } catch (const InvoiceReadError& e) {
                message = e.what();
            }
            EXPECT_EQ(message, parse_error(*refused));
        }
        const std::string empty;
        EXPECT_THROW(safe_parse_arriving_xml(arriving(empty), 0), InvoiceReadError);
    }
}

// Encodings expat does not know itself come from ICU.
TEST(SafeParseXml, DeclaredEncodingsBeyondExpat) {
    struct Case {
        std::string data;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"<?xml version='1.0' encoding='windows-1252'?><r a='\x80'>\xe4\x9f\x85</r>", "\u00e4\u0178\u2026"},
        {"<?xml version='1.0' encoding='CP1252'?><r a='\x80'>\x93x\x94</r>", "\u201cx\u201d"},
        {"<?xml version='1.0' encoding='ISO-8859-15'?><r a='\xa4'>\xbd</r>", "\u0153"},
        {"<?xml version='1.0' encoding='Shift_JIS'?><r a='x'>\x82\xa0\x93\xfa</r>", "\u3042\u65e5"},
    };
    for (const auto& c : cases) {
        const auto tree = safe_parse_xml(c.data);
        EXPECT_EQ(tree->root().text(), c.text) << c.data;
    }
    EXPECT_EQ(safe_parse_xml(cases[0].data)->root().attribute(0).value, "\u20ac");
}

struct Decoding {
    const char* label;
    std::string data;
    std::string text;
    friend void PrintTo(const Decoding& c, std::ostream* os) { *os << c.label; }
};

class DecodeXml : public ::testing::TestWithParam<Decoding> {};

TEST_P(DecodeXml, Yields) {
    EXPECT_EQ(decode_xml(GetParam().data), GetParam().text);
}

// nullopt stands for "the text is the data itself"; anything else must be the decoded text.
TEST_P(DecodeXml, IfChangedAgrees) {
    const auto& c = GetParam();
    const auto changed = decode_xml_if_changed(c.data);
    if (changed) {
        EXPECT_EQ(*changed, c.text);
        EXPECT_NE(*changed, c.data);
    } else {
        EXPECT_EQ(c.text, c.data);
    }
}

// Packed, the usual file is read block by block; its text must still be what the bytes decode to.
TEST_P(DecodeXml, PackedAgrees) {
    const auto& c = GetParam();
    std::size_t skip = 99;
    const auto changed = decode_xml_if_changed(PackedBytes::pack(c.data), skip);
    EXPECT_EQ(changed ? *changed : c.data.substr(skip), c.text);
    if (changed) {
        EXPECT_EQ(skip, 0u);
    }
}

// Padding that puts `tail` across the first boundary between packed blocks.
std::string across_blocks(std::string_view tail, std::size_t before_boundary = 1) {
    return std::string(PackedBytes::BLOCK - before_boundary, 'a') + std::string(tail);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, DecodeXml,
    ::testing::Values(
        Decoding{"Utf8Mark", "\xEF\xBB\xBF<r>\xc3\xa4</r>", "<r>\u00e4</r>"},
        Decoding{"Utf8MarkInvalidRest", "\xEF\xBB\xBF<r>\xe4</r>", "<r>\ufffd</r>"},
        Decoding{"Utf16LeMark", utf16(u"<r>\u00e4</r>"), "<r>\u00e4</r>"},
        Decoding{"Utf16BeMark", utf16(u"<r>\U0001F600</r>", true), "<r>\U0001F600</r>"},
        // A declared name wins over UTF-8 even where the bytes would be valid UTF-8.
        Decoding{"DeclaredLatin1", "<?xml version='1.0' encoding='ISO-8859-1'?>\xc3\xa4",
                 "<?xml version='1.0' encoding='ISO-8859-1'?>\u00c3\u00a4"},
        Decoding{"DeclaredWindows1252", "<?xml encoding=\"windows-1252\"?><r>\x80\xe4</r>",
                 "<?xml encoding=\"windows-1252\"?><r>\u20ac\u00e4</r>"},
        // The search ignores case, allows spaces, and need not be in the declaration.
        Decoding{"DeclaredAnywhere", "<r ENCODING = 'latin1'>\xc3\xa4</r>", "<r ENCODING = 'latin1'>\u00c3\u00a4</r>"},
        Decoding{"UnknownDeclaredIsPassedOver", "<?xml encoding='x-bogus'?><r>\xc3\xa4</r>",
                 "<?xml encoding='x-bogus'?><r>\u00e4</r>"},
        Decoding{"Windows1252Fallback", "<r>\xe4\x80</r>", "<r>\u00e4\u20ac</r>"},
        // Odd length rules out UTF-16, 81 rules out Windows-1252, so U+FFFD stands in (once:
        // E4 81 is the start of one truncated sequence).
        Decoding{"UndefinedWindows1252Byte", "<r>\xe4\x81</r>", "<r>\ufffd</r>"},
        Decoding{"DeclaredWindows1252WithUndefinedByte", "<?xml encoding='cp1252'?><r>\x9d</r>",
                 "<?xml encoding='cp1252'?><r>\ufffd</r>"},
        // Even length, but an unpaired surrogate (DC00 little-endian) fails UTF-16 too.
        Decoding{"UnpairedSurrogate", "\x00\xdc<r>\x8f</r>"s, "\x00\ufffd<r>\ufffd</r>"s},
        Decoding{"PlainUtf8", "<r>\u00e4\u20ac</r>", "<r>\u00e4\u20ac</r>"}, Decoding{"Empty", "", ""},
        Decoding{"DeclaredUtf8Alias", "<?xml encoding='utf8'?><r>\u00e4</r>", "<?xml encoding='utf8'?><r>\u00e4</r>"},
        // Beyond the eight-byte ASCII stride: the invalid byte must still be found.
        Decoding{"InvalidAfterLongAscii", "<?xml version='1.0'?><rechnung>\xe4</rechnung>",
                 "<?xml version='1.0'?><rechnung>\u00e4</rechnung>"},
        // Another declared encoding whose decoding of this data happens to change nothing.
        Decoding{"DeclaredLatin1AsciiOnly", "<?xml encoding='ISO-8859-1'?><r>x</r>",
                 "<?xml encoding='ISO-8859-1'?><r>x</r>"},
        // Sequences cut by the end of a packed block: whole ones are valid, a cut one is not.
        Decoding{"Utf8AcrossBlocks", across_blocks("\U0001F600\u00e4", 2), across_blocks("\U0001F600\u00e4", 2)},
        // Odd length and 81 again rule out UTF-16 and Windows-1252.
        Decoding{"Utf8CutAtTheEnd", across_blocks("\xE4\x81"), across_blocks("\ufffd")},
        Decoding{"Utf8MarkAcrossBlocks", "\xEF\xBB\xBF" + across_blocks("\u20ac", 4), across_blocks("\u20ac", 4)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DecodeXml, EachOfTheFiveUndefinedBytesFailsWindows1252) {
    for (const char b : {'\x81', '\x8d', '\x8f', '\x90', '\x9d'}) {
        const std::string data = "<r>\x80"s + b + "</r>";  // odd length: not UTF-16 either
        EXPECT_EQ(decode_xml(data), "<r>\ufffd\ufffd</r>") << int(static_cast<unsigned char>(b));
    }
    EXPECT_EQ(decode_xml("<r>\x80\x8e</r>"), "<r>\u20ac\u017d</r>");
}

}  // namespace
}  // namespace kolvaro::reader
