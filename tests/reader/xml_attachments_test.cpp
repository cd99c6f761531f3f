// The files inside an invoice XML: base64 as XML writes it, names, MIME types, links, and the
// corpus invoices that carry such files, against facts read from them with Python's base64.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "reader/invoice_document.hpp"
#include "reader/xml_attachments.hpp"
#include "reader/xml_parse.hpp"
#include "test_fixtures.hpp"

namespace kolvaro::reader {
namespace {

namespace fs = std::filesystem;

const fs::path CORPUS = KOLVARO_CORPUS_DIR;

std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// --- base64 ----------------------------------------------------------------------------------

struct Base64Case {
    const char* text;
    std::optional<std::string> decoded;
};

void PrintTo(const Base64Case& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.text)) << " -> "
        << (c.decoded ? testing::PrintToString(*c.decoded) : std::string("not base64"));
}

class Base64 : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64, DecodesAsXmlWritesIt) {
    const Base64Case& c = GetParam();
    EXPECT_EQ(decode_base64(c.text), c.decoded) << '"' << c.text << '"';
    const auto size = decoded_base64_size(c.text);
    ASSERT_EQ(size.has_value(), c.decoded.has_value());
    if (size) {
        EXPECT_EQ(*size, c.decoded->size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Base64,
    ::testing::Values(
        Base64Case{"", std::string()}, Base64Case{"TWFu", std::string("Man")}, Base64Case{"TWE=", std::string("Ma")},
        Base64Case{"TQ==", std::string("M")}, Base64Case{"TWE", std::string("Ma")},  // padding left out
        Base64Case{"TQ", std::string("M")}, Base64Case{"\n  TW\r\n Fu\tTW\nE=  \n", std::string("ManMa")},
        Base64Case{"AP8A/w==", std::string("\0\xFF\0\xFF", 4)}, Base64Case{"+/+/", std::string("\xFB\xFF\xBF")},
        Base64Case{"TWF", std::string("Ma")}, Base64Case{"T", std::nullopt},   // one symbol cannot be
        Base64Case{"TWFuT", std::nullopt}, Base64Case{"TW=u", std::nullopt},   // padding inside
        Base64Case{"TQ===", std::nullopt}, Base64Case{"TWE==", std::nullopt},  // padding that does not fit
        Base64Case{"TWFu=", std::nullopt}, Base64Case{"TW-u", std::nullopt},   // base64url is not XML's
        Base64Case{"TW_u", std::nullopt}, Base64Case{"TWFu!", std::nullopt}, Base64Case{"TW\xC3\xA4u", std::nullopt}));

TEST(Base64, LongContentCrossesTheDecodingChunks) {
    std::string bytes;
    for (int i = 0; i < 200'001; ++i) bytes.push_back(static_cast<char>((i * 31 + i / 7) % 256));
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(n));
    // Line breaks every 76 characters, as mail programs write it.
    std::string wrapped;
    for (std::size_t i = 0; i < encoded.size(); i += 76) wrapped += encoded.substr(i, 76) + "\r\n";
    EXPECT_EQ(decode_base64(wrapped), bytes);
}

// --- the files inside the XML ------------------------------------------------------------------

constexpr const char* CII_HEAD =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100">
<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement>
<ram:SellerTradeParty><ram:URIUniversalCommunication><ram:URIID schemeID="EM">verkauf@example.com</ram:URIID></ram:URIUniversalCommunication></ram:SellerTradeParty>)";
constexpr const char* CII_TAIL =
    "</ram:ApplicableHeaderTradeAgreement></rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>";

XmlAttachments read(const std::string& xml) {
    const auto tree = safe_parse_xml(xml);
    return read_xml_attachments(tree->root());
}

TEST(XmlAttachments, CiiNamesSizesLinksAndBrokenContent) {
    const auto tree = safe_parse_xml(std::string(CII_HEAD) + R"(
<ram:AdditionalReferencedDocument>
  <ram:IssuerAssignedID>Aufmaß 1</ram:IssuerAssignedID>
  <ram:URIID>https://example.com/aufmass</ram:URIID>
  <ram:TypeCode>916</ram:TypeCode>
  <ram:Name>Aufmaß zur Rechnung</ram:Name>
  <ram:AttachmentBinaryObject mimeCode="application/pdf" filename="C:\Belege\aufmass.pdf">JVBERi0x
  LjQK</ram:AttachmentBinaryObject>
</ram:AdditionalReferencedDocument>
<ram:AdditionalReferencedDocument>
  <ram:IssuerAssignedID>Stunden/2024:03</ram:IssuerAssignedID>
  <ram:AttachmentBinaryObject mimeCode=" text/csv ">YTtiCjE7Mgo=</ram:AttachmentBinaryObject>
</ram:AdditionalReferencedDocument>
<ram:AdditionalReferencedDocument>
  <ram:AttachmentBinaryObject mimeCode="image/png">kein base64!</ram:AttachmentBinaryObject>
</ram:AdditionalReferencedDocument>
<ram:AdditionalReferencedDocument>
  <ram:IssuerAssignedID>13130162</ram:IssuerAssignedID>
  <ram:URIID>#ef=Aufmass.png</ram:URIID>
</ram:AdditionalReferencedDocument>
<ram:AdditionalReferencedDocument>
  <ram:IssuerAssignedID>Plan.pdf</ram:IssuerAssignedID>
  <ram:AttachmentBinaryObject mimeCode="application/pdf" filename="/"></ram:AttachmentBinaryObject>
</ram:AdditionalReferencedDocument>)" +
                                     CII_TAIL);
    const XmlAttachments found = read_xml_attachments(tree->root());
    ASSERT_EQ(found.files.size(), 4u);

    const XmlAttachment& pdf = found.files[0];
    EXPECT_EQ(pdf.name, "aufmass.pdf");  // the folder of the sender's machine is no part of it
    EXPECT_EQ(pdf.mime, "application/pdf");
    EXPECT_EQ(pdf.document_id, "Aufmaß 1");
    EXPECT_EQ(pdf.description, "Aufmaß zur Rechnung");
    ASSERT_TRUE(pdf.data);
    EXPECT_EQ(*pdf.data, "%PDF-1.4\n");
    EXPECT_TRUE(pdf.error.empty());

    const XmlAttachment& csv = found.files[1];
    EXPECT_EQ(csv.name, "Stunden_2024_03.csv");  // made from the reference and the type
    EXPECT_EQ(csv.mime, "text/csv");
    ASSERT_TRUE(csv.data);
    EXPECT_EQ(*csv.data, "a;b\n1;2\n");

    const XmlAttachment& broken = found.files[2];
    EXPECT_EQ(broken.name, "Anlage-3.png");
    EXPECT_FALSE(broken.data);
    EXPECT_EQ(broken.error, "Der Inhalt der Anlage ist kein gültiges Base64 und kann nicht gelesen werden.");

    const XmlAttachment& empty = found.files[3];
    EXPECT_EQ(empty.name, "Plan.pdf");  // the suffix is not doubled
    ASSERT_TRUE(empty.data);
    EXPECT_EQ(empty.data->size(), 0u);

    // The seller's e-mail address is a URIID too, but no document; "#ef=" names a file of the PDF.
    ASSERT_EQ(found.links.size(), 1u);
    EXPECT_EQ(found.links[0].uri, "https://example.com/aufmass");
    EXPECT_EQ(found.links[0].document_id, "Aufmaß 1");
    EXPECT_EQ(found.links[0].description, "Aufmaß zur Rechnung");
}

TEST(XmlAttachments, UblEmbeddedDocumentsAndExternalReferences) {
    const XmlAttachments found = read(R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:ID>U-1</cbc:ID>
  <cac:AdditionalDocumentReference>
    <cbc:ID>Doc1</cbc:ID>
    <cbc:DocumentDescription>Zeitnachweis</cbc:DocumentDescription>
    <cac:Attachment><cac:ExternalReference><cbc:URI>http://example.com/sheet.html</cbc:URI></cac:ExternalReference></cac:Attachment>
  </cac:AdditionalDocumentReference>
  <cac:AdditionalDocumentReference>
    <cbc:ID>Doc2</cbc:ID>
    <cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode="application/pdf">JVBERi0xLjcK</cbc:EmbeddedDocumentBinaryObject></cac:Attachment>
  </cac:AdditionalDocumentReference>
  <cac:AdditionalDocumentReference>
    <cbc:ID>Foto</cbc:ID>
    <cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode="image/jpeg" filename="baustelle.JPG">/9j/</cbc:EmbeddedDocumentBinaryObject></cac:Attachment>
  </cac:AdditionalDocumentReference>
  <cac:AdditionalDocumentReference>
    <cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode="application/x-unbekannt">AAAA</cbc:EmbeddedDocumentBinaryObject></cac:Attachment>
  </cac:AdditionalDocumentReference>
</Invoice>)");
    ASSERT_EQ(found.files.size(), 3u);
    EXPECT_EQ(found.files[0].name, "Doc2.pdf");
    EXPECT_EQ(*found.files[0].data, "%PDF-1.7\n");
    EXPECT_EQ(found.files[1].name, "baustelle.JPG");
    EXPECT_EQ(found.files[1].mime, "image/jpeg");
    EXPECT_EQ(*found.files[1].data, "\xFF\xD8\xFF");
    EXPECT_EQ(found.files[2].name, "Anlage-3");  // neither a reference nor a known type
    ASSERT_EQ(found.links.size(), 1u);
    EXPECT_EQ(found.links[0].uri, "http://example.com/sheet.html");
    EXPECT_EQ(found.links[0].document_id, "Doc1");
    EXPECT_EQ(found.links[0].description, "Zeitnachweis");
}

TEST(XmlAttachments, BoundsEachAndAllTogetherBeforeDecoding) {
    // Four files of 6, 3, 6 and 3 bytes; at most 5 each and 8 together.
    const auto tree = safe_parse_xml(std::string(CII_HEAD) + R"(
<ram:AdditionalReferencedDocument><ram:AttachmentBinaryObject mimeCode="text/plain" filename="a.txt">c2VjaHMhIQ==</ram:AttachmentBinaryObject></ram:AdditionalReferencedDocument>
<ram:AdditionalReferencedDocument><ram:AttachmentBinaryObject mimeCode="text/plain" filename="b.txt">ZHJl</ram:AttachmentBinaryObject></ram:AdditionalReferencedDocument>
<ram:AdditionalReferencedDocument><ram:AttachmentBinaryObject mimeCode="text/plain" filename="c.txt">ZHJl</ram:AttachmentBinaryObject></ram:AdditionalReferencedDocument>
<ram:AdditionalReferencedDocument><ram:AttachmentBinaryObject mimeCode="text/plain" filename="d.txt">ZHJl</ram:AttachmentBinaryObject></ram:AdditionalReferencedDocument>)" +
                                     CII_TAIL);
    const XmlAttachments found = read_xml_attachments(tree->root(), {5, 8});
    ASSERT_EQ(found.files.size(), 4u);
    EXPECT_FALSE(found.files[0].data);
    EXPECT_EQ(found.files[0].error, "Die Anlage ist entpackt größer als 100 MB und wird nicht gelesen.");
    EXPECT_EQ(*found.files[1].data, "dre");
    EXPECT_EQ(*found.files[2].data, "dre");
    EXPECT_FALSE(found.files[3].data);  // 3 + 3 + 3 would pass 8
    EXPECT_EQ(found.files[3].error,
              "Die Anlagen der XML sind entpackt zusammen größer als 1000 MB; diese wird nicht mehr gelesen.");
    // The defaults are the bounds of the files embedded in a PDF.
    EXPECT_EQ(XmlAttachmentLimits{}.each, 104'857'600u);
    EXPECT_EQ(XmlAttachmentLimits{}.total, MAX_EMBEDDED_BYTES);
}

// Names the invoice's sender chose follow the rules for dropped files: no device name that
// Windows would open instead of a file, no control that shows the name in another order.
TEST(XmlAttachments, NamesFromTheXmlAreSafeToShowAndSave) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"filename=\"CON\"", "_CON"},
        {"filename=\"NUL.txt\"", "_NUL.txt"},
        {"filename=\"COM1\"", "_COM1"},
        {"filename=\"LPT9.xml\"", "_LPT9.xml"},
        {"filename=\"evil\u202Egpj.exe\"", "evil_gpj.exe"},
        {"filename=\"Pl\u00E4ne\\Aufma\u00DF.pdf\"", "Aufma\u00DF.pdf"},
    };
    std::string documents;
    for (const auto& [attribute, expected] : cases) {
        documents += "<ram:AdditionalReferencedDocument><ram:AttachmentBinaryObject mimeCode=\"text/plain\" " +
                     attribute + ">SGFsbG8=</ram:AttachmentBinaryObject></ram:AdditionalReferencedDocument>";
    }
    // A reference that is a device name gives no device name either.
    documents +=
        "<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>AUX</ram:IssuerAssignedID>"
        "<ram:AttachmentBinaryObject mimeCode=\"application/pdf\">SGFsbG8=</ram:AttachmentBinaryObject>"
        "</ram:AdditionalReferencedDocument>";
    const auto tree = safe_parse_xml(
        "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
        "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\">"
        "<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement>" +
        documents +
        "</ram:ApplicableHeaderTradeAgreement></rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>");
    const auto found = read_xml_attachments(tree->root());
    ASSERT_EQ(found.files.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(found.files[i].name, cases[i].second) << cases[i].first;
    EXPECT_EQ(found.files.back().name, "_AUX.pdf");
}

TEST(XmlAttachments, NoXmlNoAttachments) {
    const XmlAttachments none = read_xml_attachments(Element());
    EXPECT_TRUE(none.files.empty());
    EXPECT_TRUE(none.links.empty());
}

TEST(XmlAttachments, LoadInvoiceReadsThemFromAHybridPdfsXml) {
    test::TempDir dir;
    const std::string xml = std::string(CII_HEAD) + R"(
<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>A</ram:IssuerAssignedID>
<ram:AttachmentBinaryObject mimeCode="text/plain" filename="notiz.txt">SGFsbG8=</ram:AttachmentBinaryObject>
</ram:AdditionalReferencedDocument>)" +
                            CII_TAIL;
    const fs::path pdf = dir.path() / "rechnung.pdf";
    test::write_bytes(pdf, test::blank_pdf({{"factur-x.xml", xml}}));
    const InvoiceDocument document = load_invoice(pdf);
    ASSERT_EQ(document.attachments.size(), 1u);  // the PDF's own list is unchanged
    ASSERT_EQ(document.xml_attachments.files.size(), 1u);
    EXPECT_EQ(document.xml_attachments.files[0].name, "notiz.txt");
    EXPECT_EQ(*document.xml_attachments.files[0].data, "Hallo");

    const InvoiceDocument plain = load_invoice(dir.file("rechnung.xml", xml));
    ASSERT_EQ(plain.xml_attachments.files.size(), 1u);
    EXPECT_EQ(*plain.xml_attachments.files[0].data, "Hallo");
}

// --- the corpus --------------------------------------------------------------------------------

struct Fact {
    const char* name;
    const char* mime;
    std::size_t size;
    const char* sha256_prefix;  // of the decoded bytes
};

struct CorpusFile {
    const char* path;
    std::vector<Fact> files;
};

// Read with Python (xml.etree, base64.b64decode of the text without white space, hashlib).
const std::vector<CorpusFile> CORPUS_FACTS = {
    {"xrechnung-testsuite/2026-08-19-rc3/src/test/business-cases/standard/02.01a-INVOICE_uncefact.xml",
     {{"01_15_Anhang_01.pdf", "application/pdf", 150128, "455de01ea8ebfda9"}}},
    {"eInvoicing-EN16931/ubl/examples/FT G2G_TD01 con Allegato, Bonifico e Split Payment.xml",
     {{"mappatura_ubl_sdi.pdf", "application/pdf", 2464230, "8bf345882e06b974"}}},
    {"eInvoicing-EN16931/test/testfiles/CreditNote-Max_content.xml",
     {{"testfilnamn.abc", "text/csv", 6, "8f965227fc33c4c1"}}},
    {"eInvoicing-EN16931/cii/examples/CII_business_example_01.xml",
     {{"EHF.pdf", "application/pdf", 77, "188bcf628fb8fb76"}}},
    {"eInvoicing-EN16931/cii/examples/huf_example_cii.xml",
     {{"843312_2021-09-30_HU_E-INVOICE_21-620198615-006.pdf", "application/pdf", 72637, "fb54f42486690444"}}},
    {"zugferd-corpus/XML-Rechnung/CII/XRECHNUNG_Elektron.cii.xml",
     {{"Aufmass.png", "image/png", 123625, "318d306847750009"},
      {"ElektronRapport.pdf", "application/pdf", 843023, "0c1001a690ad672e"}}},
    // No filename: the name comes from the reference "Doc2" and the type.
    {"mustangproject/library/src/test/resources/ubl-creditnote.xml",
     {{"Doc2.pdf", "application/pdf", 36, "5d84b0bcc43ec1bb"}}},
    {"xrechnung-testsuite/release-2023-05-12/src/test/technical-cases/"
     "00.02_all_BTs_without_content_and_without_validation_uncefact.xml",
     {{"whgl6AgVL2Y6Pa63R49yI", "y6HcaVc9", 0, "e3b0c44298fc1c14"}}},
};

TEST(XmlAttachmentsCorpus, NamesTypesSizesAndBytesAsReadIndependently) {
    if (!fs::is_directory(CORPUS)) GTEST_SKIP() << "no corpus at " << CORPUS;
    for (const CorpusFile& c : CORPUS_FACTS) {
        SCOPED_TRACE(c.path);
        const InvoiceDocument document = load_invoice(CORPUS / c.path);
        const auto& files = document.xml_attachments.files;
        ASSERT_EQ(files.size(), c.files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i].name, c.files[i].name);
            EXPECT_EQ(files[i].mime, c.files[i].mime);
            ASSERT_TRUE(files[i].data) << files[i].error;
            EXPECT_EQ(files[i].data->size(), c.files[i].size);
            EXPECT_EQ(sha256_hex(*files[i].data).substr(0, 16), c.files[i].sha256_prefix);
        }
    }
}

TEST(XmlAttachmentsCorpus, EveryOtherFileHasNone) {
    if (!fs::is_directory(CORPUS)) GTEST_SKIP() << "no corpus at " << CORPUS;
    int others = 0;
    for (const auto& entry : fs::recursive_directory_iterator(CORPUS)) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = fs::relative(entry.path(), CORPUS).generic_string();
        if (std::any_of(CORPUS_FACTS.begin(), CORPUS_FACTS.end(),
                        [&](const CorpusFile& c) { return relative == c.path; }))
            continue;
        try {
            const InvoiceDocument document = load_invoice(entry.path());
            EXPECT_TRUE(document.xml_attachments.files.empty()) << relative;
            ++others;
        } catch (const std::exception&) {
            // Files that do not open are the reader's own tests' business.
        }
    }
    EXPECT_GT(others, 30);
}

}  // namespace
}  // namespace kolvaro::reader
