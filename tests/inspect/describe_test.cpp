#include "inspect/describe.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "inspect_test_support.hpp"

namespace kolvaro::inspect {
namespace {

using test::EXAMPLES_DIR;
using test::TempDir;

const char* const CII_NS = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
const char* const UBL_NS = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";

Json no_attachments() { return Json::array(); }

struct ExampleCase {
    const char* file;
    const char* format;
    const char* xml_name;
    const char* root_local;
    const char* root_ns;
    std::size_t element_count;
    bool embedded;  // the XML sits in the PDF as factur-x.xml
};

class ExampleRecord : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleRecord, HasEveryFieldInOrder) {
    const ExampleCase& c = GetParam();
    const auto path = EXAMPLES_DIR / c.file;
    const Inspection inspection = inspect_file(path);
    ASSERT_TRUE(inspection.ok) << to_line(inspection.record);

    Json attachments = no_attachments();
    if (c.embedded) {
        const auto bytes = test::embedded_bytes(path, "factur-x.xml");
        ASSERT_FALSE(bytes.empty());
        attachments.push_back({{"name", "factur-x.xml"}, {"size", bytes.size()}});
    }
    const Json expected = {
        {"source_path", path_text(std::filesystem::canonical(path))},
        {"format", c.format},
        {"has_xml", true},
        {"xml_name", c.xml_name},
        {"root_local_name", c.root_local},
        {"root_namespace", c.root_ns},
        {"element_count", c.element_count},
        {"attachments", attachments},
    };
    // ordered_json compares key order too.
    EXPECT_EQ(inspection.record, expected);
}

// The EN 16931 profile identifier names no brand, so the hybrid example is a plain CII invoice.
INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleRecord,
    ::testing::Values(
        ExampleCase{"rechnung-cii.xml", "XRechnung (CII)", "rechnung-cii.xml",
                    "CrossIndustryInvoice", CII_NS, 199, false},
        ExampleCase{"rechnung-ubl.xml", "XRechnung / UBL-Rechnung", "rechnung-ubl.xml", "Invoice",
                    UBL_NS, 175, false},
        ExampleCase{"rechnung-zugferd.pdf", "CII-Rechnung", "factur-x.xml",
                    "CrossIndustryInvoice", CII_NS, 199, true}),
    [](const auto& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Guards against editing rechnung-cii.xml without running scripts/make-example-pdf.py.
TEST(ExampleFiles, PdfCarriesTheEn16931VariantOfTheCiiExample) {
    std::string expected = test::read_bytes(EXAMPLES_DIR / "rechnung-cii.xml");
    const auto replace_all = [&](const std::string& from, const std::string& to) {
        for (auto at = expected.find(from); at != std::string::npos; at = expected.find(from, at))
            expected.replace(at, from.size(), to), at += to.size();
    };
    replace_all("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0",
                "urn:cen.eu:en16931:2017");
    replace_all("RE-2025-04711", "RE-2025-04713");
    EXPECT_EQ(test::embedded_bytes(EXAMPLES_DIR / "rechnung-zugferd.pdf", "factur-x.xml"),
              expected);
}

TEST(DescribeDocument, OneCompactLineWithUnescapedUmlauts) {
    TempDir dir;
    const auto path = dir.file("grüße.xml", "<Invoice xmlns=\"urn:x-ubl\"><ID>1</ID></Invoice>");
    const std::string line = to_line(inspect_file(path).record);
    EXPECT_EQ(line, "{\"source_path\":\"" + path_text(std::filesystem::canonical(path)) +
                        "\",\"format\":\"UBL-Rechnung\",\"has_xml\":true,"
                        "\"xml_name\":\"grüße.xml\",\"root_local_name\":\"Invoice\","
                        "\"root_namespace\":\"urn:x-ubl\",\"element_count\":2,\"attachments\":[]}");
}

TEST(DescribeDocument, RootWithoutNamespaceHasEmptyNamespaceNotNull) {
    TempDir dir;
    const auto record = inspect_file(dir.file("r.xml", "<Invoice><ID>1</ID></Invoice>")).record;
    EXPECT_EQ(record["root_namespace"], "");
    EXPECT_EQ(record["format"], "XML-Dokument (Invoice)");
}

TEST(DescribeDocument, PdfWithoutInvoiceXmlListsItsAttachments) {
    TempDir dir;
    // An embedded XML with a document type declaration is never the invoice, but it stays listed.
    const std::string with_dtd = "<?xml version=\"1.0\"?><!DOCTYPE x []><CrossIndustryInvoice/>";
    const auto path = test::write_pdf(dir.path() / "ohne-xml.pdf",
                                      {{"factur-x.xml", with_dtd}, {"notiz.txt", "Hallo Welt"}});
    const Inspection inspection = inspect_file(path);
    ASSERT_TRUE(inspection.ok) << to_line(inspection.record);
    const Json expected = {
        {"source_path", path_text(std::filesystem::canonical(path))},
        {"format", "PDF ohne Rechnungs-XML"},
        {"has_xml", false},
        {"xml_name", ""},
        {"root_local_name", nullptr},
        {"root_namespace", nullptr},
        {"element_count", 0},
        {"attachments",
         Json::array({{{"name", "factur-x.xml"}, {"size", with_dtd.size()}},
                      {{"name", "notiz.txt"}, {"size", 10}}})},
    };
    EXPECT_EQ(inspection.record, expected);
}

TEST(DescribeDocument, PdfWithoutAnyAttachment) {
    TempDir dir;
    const auto record = inspect_file(test::write_pdf(dir.path() / "leer.pdf", {})).record;
    EXPECT_EQ(record["has_xml"], false);
    EXPECT_EQ(record["attachments"], Json::array());
    EXPECT_EQ(record["element_count"], 0);
}

struct ErrorCase {
    const char* name;
    const char* file_name;  // created with `content` unless null
    const char* content;
    const char* message;    // exact message, or its beginning when `prefix_only`
    bool prefix_only;
};

class ErrorRecord : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorRecord, GivesOnlyThePathAsGivenAndTheMessage) {
    const ErrorCase& c = GetParam();
    TempDir dir;
    const auto path = c.content ? dir.file(c.file_name, c.content) : dir.path() / c.file_name;
    const Inspection inspection = inspect_file(path);
    EXPECT_FALSE(inspection.ok);
    ASSERT_EQ(inspection.record.size(), 2u) << to_line(inspection.record);
    EXPECT_EQ(inspection.record["source_path"], path_text(path));
    const std::string error = inspection.record["error"];
    if (c.prefix_only) {
        EXPECT_TRUE(error.starts_with(c.message)) << error;
    } else {
        EXPECT_EQ(error, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ErrorRecord,
    ::testing::Values(
        ErrorCase{"Missing", "fehlt.xml", nullptr, "Die Datei wurde nicht gefunden:\n", true},
        ErrorCase{"WrongExtension", "rechnung.txt", "<Invoice/>",
                  "Bitte eine XML- oder PDF-Datei auswählen.", false},
        ErrorCase{"EmptyXml", "rechnung.xml", "", "Die XML-Datei ist leer.", false},
        ErrorCase{"Malformed", "kaputt.xml", "<Invoice><ID>1</Invoice>",
                  "Die XML-Datei ist nicht wohlgeformt: ", true},
        ErrorCase{"Doctype", "dtd.xml", "<!DocType Invoice []><Invoice/>",
                  "Die XML-Datei enthält eine DTD oder Entitätsdefinition und wird aus "
                  "Sicherheitsgründen nicht geöffnet.",
                  false},
        ErrorCase{"NotAPdf", "kaputt.pdf", "%PDF-1.7 und dann nichts mehr",
                  "Die PDF-Datei konnte nicht geöffnet werden: ", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorRecord, MissingFileNamesTheResolvedPathAfterTheLineBreak) {
    TempDir dir;
    const auto given = dir.path() / "unter" / ".." / "fehlt.pdf";
    const auto record = inspect_file(given).record;
    EXPECT_EQ(record["source_path"], path_text(given));
    EXPECT_EQ(record["error"], "Die Datei wurde nicht gefunden:\n" +
                                   path_text(std::filesystem::weakly_canonical(given)));
}

TEST(ErrorRecord, FolderIsNotFound) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "ordner.xml");
    const std::string error = inspect_file(dir.path() / "ordner.xml").record["error"];
    EXPECT_TRUE(error.starts_with("Die Datei wurde nicht gefunden:\n")) << error;
}

TEST(ToLine, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const std::string given = "/nicht/da/\xff\xfe-rechnung.xml";
    const std::string line = to_line(inspect_file(given).record);
    const Json back = Json::parse(line);  // the line is valid JSON and valid UTF-8
    EXPECT_NE(back["source_path"].get<std::string>().find("\xEF\xBF\xBD"), std::string::npos);
}

}  // namespace
}  // namespace kolvaro::inspect
