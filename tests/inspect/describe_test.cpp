#include "inspect/describe.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "inspect_test_support.hpp"

namespace kolvaro::inspect {
namespace {

using test::EXAMPLES_DIR;
using test::TempDir;

const char* const CII_NS = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
const char* const UBL_NS = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";

Json no_attachments() {
    return Json::array();
}

Json summary(const char* format, const char* number, const char* issue, const char* note, const char* delivery,
             const char* due, const char* seller, const char* buyer, const char* address, const char* currency,
             const char* total) {
    return {{"format_name", format},       {"invoice_number", number}, {"issue_date", issue}, {"delivery_note", note},
            {"delivery_date", delivery},   {"due_date", due},          {"seller", seller},    {"buyer", buyer},
            {"delivery_address", address}, {"currency", currency},     {"grand_total", total}};
}

Json line(const char* position, const char* item_id, const char* name, const char* description, const char* quantity,
          const char* unit, const char* unit_price, const char* basis, const char* tax_rate, const char* total) {
    return {{"position", position},       {"item_id", item_id},   {"name", name},
            {"description", description}, {"quantity", quantity}, {"unit", unit},
            {"unit_price", unit_price},   {"price_basis", basis}, {"tax_rate", tax_rate},
            {"line_total", total},        {"delivery_note", ""}};
}

const char* const SELLER = "Lindenhof Büromöbel GmbH";
const char* const BUYER = "Gemeindeverwaltung Kleinhausen an der Wümme";

// rechnung-cii.xml and the PDF's factur-x.xml differ only in the profile and the number.
Json cii_summary(const char* format, const char* number) {
    return summary(format, number, "14.03.2025", "LS-2025-0391", "03.03.2025 – 07.03.2025", "13.04.2025", SELLER, BUYER,
                   "Gemeindeverwaltung Kleinhausen, Rathaus · Rathausplatz 1 · 2. Obergeschoss, "
                   "Zimmer 204–209 · 27999 Kleinhausen · DE",
                   "EUR", "3334.10");
}

Json cii_lines() {
    return Json::array(
        {line("1", "LB-ST-160E", "Schreibtisch „Eichenwald“, höhenverstellbar",
              "Tischplatte 160 × 80 cm, Eiche geölt, elektrisch verstellbar von 65 bis 128 cm", "2", "H87", "649.00",
              "", "19", "1298.00"),
         line("2", "LB-DS-300G", "Bürodrehstuhl „Rückenfreund“",
              "Ergonomischer Drehstuhl mit Lordosenstütze, Stoffbezug grün, Rollen für Hartböden", "4", "H87", "289.50",
              "", "19", "1158.00"),
         line("3", "DL-MONT", "Montage und Aufbau vor Ort",
              "Anlieferung ins 2. Obergeschoss, Aufbau, Kabelführung und Entsorgung der "
              "Verpackung",
              "3.5", "HUR", "68.00", "1", "19", "238.00"),
         line("4", "BU-ERG-02", "Fachbuch „Gesund sitzen – Ergonomie im Büroalltag“",
              "Taschenbuch, 2. Auflage, 212 Seiten", "2", "H87", "34.90", "", "7", "69.80"),
         line("5", "DL-FRACHT", "Transportpauschale Großraum Bremen", "", "1", "LS", "45.00", "", "19", "45.00")});
}

// The UBL example's delivery has neither date nor period, so the invoice period stands in.
Json ubl_summary() {
    return summary("XRechnung / UBL-Rechnung", "RE-2025-04712", "21.03.2025", "LS-2025-0412", "10.03.2025 – 14.03.2025",
                   "20.04.2025", SELLER, BUYER,
                   "Bürgerbüro Kleinhausen · Marktstraße 3 · Bürgerbüro, Erdgeschoss · 27999 "
                   "Kleinhausen · DE",
                   "EUR", "2556.74");
}

Json ubl_lines() {
    return Json::array(
        {line("1", "LB-SP-120B", "Stehpult „Weserblick“",
              "Stehpult aus Buche, 120 × 70 cm, mit Ablagefach und Fußstütze", "3", "H87", "599.00", "", "19",
              "1797.00"),
         line("2", "LB-SK-040M", "Sitzkissen „Weichgemüt“",
              "Sitzkissen mit Memoryschaum, Bezug waschbar, Farbe Moosgrün", "6", "H87", "29.80", "", "19", "178.80"),
         line("3", "DL-MONT", "Montage und Aufbau vor Ort", "Anlieferung, Aufbau und Entsorgung der Verpackung", "1.5",
              "HUR", "68.00", "1", "19", "102.00"),
         line("4", "BU-RAUM-01", "Fachbuch „Räume für gute Arbeit“", "Gebundene Ausgabe, 340 Seiten", "1", "H87",
              "39.50", "", "7", "39.50"),
         line("5", "DL-FRACHT", "Transportpauschale Großraum Bremen", "", "1", "LS", "35.20", "", "19", "35.20")});
}

struct ExampleCase {
    const char* file;
    const char* format;
    const char* xml_name;
    const char* root_local;
    const char* root_ns;
    std::size_t element_count;
    bool embedded;  // the XML sits in the PDF as factur-x.xml
    Json (*summary)();
    Json (*line_items)();
    Json (*payment)();
    const char* rule_set;
};

// A SEPA credit transfer in euros to a valid IBAN: the QR code is offered, without a BIC.
Json example_payment(const char* amount, const char* due, const char* remittance) {
    const std::string qr = std::string("BCD\n002\n1\nSCT\n\nLindenhof Büromöbel GmbH\nDE51123456780000471100\nEUR") +
                           amount + "\n\n\n" + remittance;
    return {{"amount_due", amount},
            {"currency", "EUR"},
            {"due_date", due},
            {"payee", "Lindenhof Büromöbel GmbH"},
            {"iban", "DE51123456780000471100"},
            {"bic", ""},
            {"remittance", remittance},
            {"epc_qr", qr},
            {"accounts",
             Json::array({{{"iban", "DE51123456780000471100"}, {"bic", ""}, {"name", "Lindenhof Büromöbel GmbH"}}})},
            {"credit_note", false},
            {"discount", nullptr}};
}

Json not_compared(const char* reason) {
    return {{"checked", false},
            {"reason", reason},
            {"confirmed", Json::array()},
            {"differences", Json::array()},
            {"not_checked", Json::array()}};
}

void PrintTo(const ExampleCase& c, std::ostream* os) {
    *os << c.file;
}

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
        attachments.push_back({{"name", "factur-x.xml"}, {"size", bytes.size()}, {"kind", "Rechnungs-XML"}});
    }
    Json preview_sources = Json::array();
    if (c.embedded)
        preview_sources.push_back(
            {{"label", std::string("Rechnung: ") + c.file}, {"attachment_index", nullptr}, {"page_count", 1}});
    const Json expected = {
        {"source_path", path_text(std::filesystem::canonical(path))},
        {"format", c.format},
        {"has_xml", true},
        {"xml_name", c.xml_name},
        {"root_local_name", c.root_local},
        {"root_namespace", c.root_ns},
        {"element_count", c.element_count},
        {"attachments", attachments},
        {"xml_attachments", Json::array()},
        {"preview_sources", preview_sources},
        {"summary", c.summary()},
        {"line_items", c.line_items()},
        {"payment", c.payment()},
        {"pdf_consistency",
         c.embedded ? Json{{"checked", true},
                           {"reason", ""},
                           {"confirmed", {"BT-1", "BT-2", "BT-9", "BT-27", "BT-31", "BT-84", "BT-112", "BT-115"}},
                           {"differences", Json::array()},
                           {"not_checked", Json::array()}}
                    : not_compared("Die Rechnung ist keine PDF: Es gibt keine Rechnungsseiten zum Vergleich.")},
    };
    // The verdict itself is the checks' business (tests/checks); here: it comes last and names
    // the rule set.
    Json record = inspection.record;
    ASSERT_TRUE(record.contains("validation"));
    EXPECT_EQ(record.back(), record["validation"]);
    EXPECT_EQ(record["validation"]["rule_set"], c.rule_set);
    EXPECT_EQ(record["validation"]["checked"], true);
    record.erase("validation");
    // ordered_json compares key order too.
    EXPECT_EQ(record, expected);
}

// The EN 16931 profile identifier names no brand, so the hybrid example is a plain CII invoice.
INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleRecord,
    ::testing::Values(
        ExampleCase{"rechnung-cii.xml", "XRechnung (CII)", "rechnung-cii.xml", "CrossIndustryInvoice", CII_NS, 197,
                    false, [] { return cii_summary("XRechnung (CII)", "RE-2025-04711"); }, cii_lines,
                    [] { return example_payment("3334.10", "2025-04-13", "RE-2025-04711"); }, "XRechnung 3.0"},
        ExampleCase{"rechnung-ubl.xml", "XRechnung / UBL-Rechnung", "rechnung-ubl.xml", "Invoice", UBL_NS, 175, false,
                    ubl_summary, ubl_lines, [] { return example_payment("2556.74", "2025-04-20", "RE-2025-04712"); },
                    "XRechnung 3.0"},
        ExampleCase{"rechnung-zugferd.pdf", "CII-Rechnung", "factur-x.xml", "CrossIndustryInvoice", CII_NS, 197, true,
                    [] { return cii_summary("CII-Rechnung", "RE-2025-04713"); }, cii_lines,
                    [] { return example_payment("3334.10", "2025-04-13", "RE-2025-04713"); }, "EN 16931"}),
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
    replace_all("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0", "urn:cen.eu:en16931:2017");
    replace_all("RE-2025-04711", "RE-2025-04713");
    EXPECT_EQ(test::embedded_bytes(EXAMPLES_DIR / "rechnung-zugferd.pdf", "factur-x.xml"), expected);
}

TEST(DescribeDocument, OneCompactLineWithUnescapedUmlauts) {
    TempDir dir;
    const auto path = dir.file("grüße.xml", "<Invoice xmlns=\"urn:x-ubl\"><ID>1</ID></Invoice>");
    const std::string line = to_line(inspect_file(path).record);
    EXPECT_EQ(line, "{\"source_path\":\"" + path_text(std::filesystem::canonical(path)) +
                        "\",\"format\":\"UBL-Rechnung\",\"has_xml\":true,"
                        "\"xml_name\":\"grüße.xml\",\"root_local_name\":\"Invoice\","
                        "\"root_namespace\":\"urn:x-ubl\",\"element_count\":2,\"attachments\":[],"
                        "\"xml_attachments\":[],\"preview_sources\":[],"
                        "\"summary\":{\"format_name\":\"UBL-Rechnung\",\"invoice_number\":\"1\","
                        "\"issue_date\":\"\",\"delivery_note\":\"\",\"delivery_date\":\"\","
                        "\"due_date\":\"\",\"seller\":\"\",\"buyer\":\"\",\"delivery_address\":\"\","
                        "\"currency\":\"\",\"grand_total\":\"\"},\"line_items\":[],\"payment\":null,"
                        "\"pdf_consistency\":{\"checked\":false,\"reason\":\"Die Rechnung ist keine PDF: Es "
                        "gibt keine Rechnungsseiten zum Vergleich.\",\"confirmed\":[],\"differences\":[],"
                        "\"not_checked\":[]},"
                        "\"validation\":{\"rule_set\":\"kein CII- oder UBL-Dokument\",\"checked\":false,"
                        "\"reason\":\"Das Wurzelelement „Invoice“ gehört weder zu CII noch zu UBL; die "
                        "Regeln der EN 16931 gelten nur für diese beiden Formate.\",\"note\":null,"
                        "\"conformant\":false,"
                        "\"rule_sets\":[],\"schema\":{\"checked\":false,\"valid\":false,\"errors\":0,"
                        "\"name\":\"\",\"reason\":\"Für das Wurzelelement „Invoice“ gibt es kein XML-Schema "
                        "einer Rechnung.\"},\"e_invoice\":{\"is_e_invoice\":false,\"reason\":\"Die XML-Datei "
                        "ist weder eine CII- noch eine UBL-Rechnung und damit keine E-Rechnung im Sinne des "
                        "§ 14 UStG.\"},\"fatal\":[],"
                        "\"warning\":[],\"not_checked\":[],\"findings\":[]}}");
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
    const auto path =
        dir.file("ohne-xml.pdf", test::blank_pdf({{"factur-x.xml", with_dtd}, {"notiz.txt", "Hallo Welt"}}));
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
        {"attachments", Json::array({{{"name", "factur-x.xml"}, {"size", with_dtd.size()}, {"kind", "XML"}},
                                     {{"name", "notiz.txt"}, {"size", 10}, {"kind", "TXT"}}})},
        {"xml_attachments", Json::array()},
        {"preview_sources",
         Json::array({{{"label", "Rechnung: ohne-xml.pdf"}, {"attachment_index", nullptr}, {"page_count", 1}}})},
        {"summary", nullptr},
        {"line_items", Json::array()},
        {"payment", nullptr},
        {"pdf_consistency", not_compared("Die Datei enthält keine Rechnungs-XML.")},
        {"validation",
         {{"rule_set", "keine Rechnungs-XML"},
          {"checked", false},
          {"reason", "Die Datei enthält keine Rechnungs-XML, die sich prüfen ließe."},
          {"note", nullptr},
          {"conformant", false},
          {"rule_sets", Json::array()},
          {"schema",
           {{"checked", false},
            {"valid", false},
            {"errors", 0},
            {"name", ""},
            {"reason", "Die Datei enthält keine Rechnungs-XML."}}},
          {"e_invoice",
           {{"is_e_invoice", false},
            {"reason", "Die PDF-Datei enthält keine strukturierten Rechnungsdaten (XML) und ist keine E-Rechnung."}}},
          {"fatal", Json::array()},
          {"warning", Json::array()},
          {"not_checked", Json::array()},
          {"findings", Json::array()}}},
    };
    EXPECT_EQ(inspection.record, expected);
}

// A file that inflates past the limits is listed with its reason and no size.
TEST(DescribeDocument, AnAttachmentTooLargeToOpenIsListedWithItsReason) {
    reader::InvoiceDocument document;
    document.source_path = "/tmp/rechnung.xml";
    reader::EmbeddedFile bomb;
    bomb.name = "bombe.pdf";
    bomb.size = 524'288'000;
    bomb.head = "%PDF-1.7\n";
    bomb.unreadable = "„bombe.pdf“ ist entpackt größer als 500 MB und wird nicht geöffnet.";
    document.attachments = {reader::EmbeddedFile("notiz.txt", "Hallo"), bomb};
    const Json record = describe_document(document);
    EXPECT_EQ(record["attachments"],
              Json::array({{{"name", "notiz.txt"}, {"size", 5}, {"kind", "TXT"}},
                           {{"name", "bombe.pdf"}, {"size", nullptr}, {"kind", "PDF"}, {"error", bomb.unreadable}}}));
    // Never offered for the preview, though it looks like a PDF.
    EXPECT_EQ(record["preview_sources"], Json::array());
}

TEST(DescribeDocument, PreviewSourcesWithTheirPageCounts) {
    TempDir dir;
    const std::string inner = test::blank_pdf();
    const auto path = dir.file("Rechnung.PDF", test::blank_pdf({{"a-notiz.txt", "Hallo"},
                                                                {"b-Lieferschein.pdf", inner},
                                                                {"c-kaputt.pdf", "%PDF-1.4\nkein Inhalt"},
                                                                {"d-scan.bin", inner}}));
    const Json record = inspect_file(path).record;
    const Json expected =
        Json::array({{{"label", "Rechnung: Rechnung.PDF"}, {"attachment_index", nullptr}, {"page_count", 1}},
                     {{"label", "Anlage: b-Lieferschein.pdf"}, {"attachment_index", 1}, {"page_count", 1}},
                     {{"label", "Anlage: c-kaputt.pdf"}, {"attachment_index", 2}, {"page_count", nullptr}}});
    EXPECT_EQ(record["preview_sources"], expected);
    std::vector<std::string> kinds;
    for (const auto& file : record["attachments"]) kinds.push_back(file["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"TXT", "PDF", "PDF", "BIN"}));
}

TEST(DescribeDocument, PdfWithoutAnyAttachment) {
    TempDir dir;
    const auto record = inspect_file(dir.file("leer.pdf", test::blank_pdf())).record;
    EXPECT_EQ(record["has_xml"], false);
    EXPECT_EQ(record["attachments"], Json::array());
    EXPECT_EQ(record["element_count"], 0);
    EXPECT_TRUE(record["summary"].is_null());
    EXPECT_EQ(record["line_items"], Json::array());
}

TEST(DescribeDocument, OtherRootHasOnlyTheFormatInItsSummary) {
    TempDir dir;
    const auto record = inspect_file(dir.file("bestellung.xml", "<Order><ID>7</ID><InvoiceLine/></Order>")).record;
    EXPECT_EQ(record["summary"], summary("XML-Dokument (Order)", "", "", "", "", "", "", "", "", "", ""));
    EXPECT_EQ(record["line_items"], Json::array());
}

struct ErrorCase {
    const char* name;
    const char* file_name;  // created with `content` unless null
    const char* content;
    const char* message;  // exact message, or its beginning when `prefix_only`
    bool prefix_only;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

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
        ErrorCase{"WrongExtension", "rechnung.txt", "<Invoice/>", "Bitte eine XML- oder PDF-Datei auswählen.", false},
        ErrorCase{"EmptyXml", "rechnung.xml", "", "Die XML-Datei ist leer.", false},
        ErrorCase{"Malformed", "kaputt.xml", "<Invoice><ID>1</Invoice>", "Die XML-Datei ist nicht wohlgeformt: ", true},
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
    EXPECT_EQ(record["error"],
              "Die Datei wurde nicht gefunden:\n" + path_text(std::filesystem::weakly_canonical(given)));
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

// The layered verdict in JSON: the schema first, the levels beside the flags, the rule sets with
// their releases, and whether the file is an E-Rechnung.
TEST(DescribeValidation, SchemaLevelsRuleSetsAndEInvoice) {
    TempDir dir;
    std::string xml = test::read_bytes(EXAMPLES_DIR / "rechnung-ubl.xml");
    xml.replace(xml.find("<cbc:IssueDate>2025-03-21"), 25, "<cbc:IssueDate>2024-13-01");
    const Json invalid = inspect_file(dir.file("datum.xml", xml)).record["validation"];
    EXPECT_EQ(invalid["conformant"], false);
    EXPECT_EQ(
        invalid["schema"],
        (Json{{"checked", true}, {"valid", false}, {"errors", 1}, {"name", "Schema UBL 2.1"}, {"reason", nullptr}}));
    EXPECT_EQ(invalid["rule_sets"],
              Json::parse(R"([{"name":"Schema UBL","release":"2.1"},{"name":"EN 16931","release":"1.3.16"},)"
                          R"({"name":"XRechnung","release":"3.0.2"}])"));
    EXPECT_EQ(invalid["e_invoice"]["is_e_invoice"], true);
    EXPECT_EQ(invalid["fatal"], Json::array({"XSD"}));
    const Json& first = invalid["findings"][0];
    EXPECT_EQ(first["rule"], "XSD");
    EXPECT_EQ(first["severity"], "Fehler");
    EXPECT_EQ(first["level"], "error");
    EXPECT_EQ(first["message"], "„2024-13-01“ ist kein gültiges Datum.");
    EXPECT_EQ(first["path"], "/Invoice[1]/IssueDate[1]");
    EXPECT_EQ(first["line"], 9);

    const Json valid = inspect_file(EXAMPLES_DIR / "rechnung-cii.xml").record["validation"];
    EXPECT_EQ(valid["conformant"], true);
    EXPECT_EQ(valid["note"], nullptr);
    EXPECT_EQ(valid["schema"]["valid"], true);
    EXPECT_EQ(valid["fatal"], Json::array());
    for (const auto& f : valid["findings"]) {
        EXPECT_EQ(f["level"], "warning") << f.dump();  // a warning leaves the invoice conformant
        EXPECT_EQ(f["line"], nullptr);
    }
}

// A release newer than the rules the program carries: checked with the newest, and the note says so.
TEST(DescribeValidation, NoteOnANewerRelease) {
    TempDir dir;
    std::string xml = test::read_bytes(EXAMPLES_DIR / "rechnung-cii.xml");
    const std::string known = "kosit:xrechnung_3.0";
    xml.replace(xml.find(known), known.size(), "kosit:xrechnung_3.1");
    const Json newer = inspect_file(dir.file("neuer.xml", xml)).record["validation"];
    ASSERT_TRUE(newer["note"].is_string()) << newer.dump();
    EXPECT_NE(newer["note"].get<std::string>().find("XRechnung 3.1"), std::string::npos) << newer["note"];
    EXPECT_EQ(newer["checked"], true);
}

}  // namespace
}  // namespace kolvaro::inspect
