// The XML Schema step: mutants of a real invoice in both syntaxes, the corpus against the
// expectations of the official schemas, and nothing loaded that a document names.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <atomic>
#include <fstream>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "checks/checks.hpp"
#include "reader/errors.hpp"
#include "reader/invoice_document.hpp"
#include "reader/xml_parse.hpp"
#include "schema/schema_choice.hpp"
#include "schema/validate.hpp"
#include "test_files.hpp"

namespace {

using kolvaro::checks::check_invoice;
using kolvaro::checks::Level;
using kolvaro::checks::ValidationResult;
namespace fs = std::filesystem;
namespace schema = kolvaro::schema;

const fs::path EXAMPLES = KOLVARO_EXAMPLES_DIR;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("not in the example: " + from);
    return text.replace(at, from.size(), to);
}

// The result with the document its findings point into.
struct Checked {
    kolvaro::reader::InvoiceDocument document;
    ValidationResult result;
};

Checked check_text(const std::string& xml) {
    const kolvaro::test::TempDir dir;
    Checked c{kolvaro::reader::load_invoice(dir.file("rechnung.xml", xml)), {}};
    c.result = check_invoice(c.document);
    return c;
}

TEST(SchemaStep, ExamplesAreValidInBothSyntaxes) {
    for (const char* name : {"rechnung-cii.xml", "rechnung-ubl.xml", "rechnung-zugferd.pdf"}) {
        const ValidationResult r = check_invoice(kolvaro::reader::load_invoice(EXAMPLES / name));
        EXPECT_TRUE(r.schema.checked) << name;
        EXPECT_TRUE(r.schema.valid) << name;
        EXPECT_EQ(r.schema.errors, 0u) << name;
        EXPECT_TRUE(kolvaro::checks::schema_note(r).empty()) << name;
        ASSERT_FALSE(r.rule_sets.empty());
        EXPECT_EQ(r.rule_sets.front().name, std::string(name).ends_with("ubl.xml") ? "Schema UBL" : "Schema CII");
    }
}

struct Mutant {
    const char* name;
    const char* example;
    const char* from;
    const char* to;
    const char* rule;     // "XSD", or the rule a date of CII falls to
    const char* element;  // local name of the element to reveal
    const char* message;
};

// Named in test output by what the case is about, not by its bytes.
void PrintTo(const Mutant& c, std::ostream* os) {
    *os << c.name;
}

class SchemaMutant : public ::testing::TestWithParam<Mutant> {};

TEST_P(SchemaMutant, IsAFindingInGermanAndNotConformant) {
    const Mutant& m = GetParam();
    const Checked checked = check_text(replaced(kolvaro::test::read_bytes(EXAMPLES / m.example), m.from, m.to));
    const ValidationResult& r = checked.result;
    EXPECT_FALSE(r.conformant);
    EXPECT_TRUE(r.checked);  // the rules ran as well
    const kolvaro::checks::Finding* found = nullptr;
    for (const auto& f : r.findings) {
        if (f.rule == m.rule && f.message == m.message) found = &f;
    }
    ASSERT_NE(found, nullptr) << [&] {
        std::string all;
        for (const auto& f : r.findings) all += f.rule + ": " + f.message + "\n";
        return all;
    }();
    EXPECT_EQ(found->level, Level::error);
    EXPECT_EQ(found->element.local(), m.element);
    EXPECT_FALSE(found->path.empty());
    if (std::string(m.rule) == "XSD") {
        EXPECT_FALSE(r.schema.valid);
        EXPECT_GT(found->line, 0u);
        EXPECT_FALSE(kolvaro::checks::schema_note(r).empty());
        EXPECT_NE(kolvaro::checks::verdict_text(r).find("nicht konform"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothSyntaxes, SchemaMutant,
    ::testing::Values(
        Mutant{"UblSwapped", "rechnung-ubl.xml",
               "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>\n  <cbc:Note>Vielen Dank für Ihren Auftrag. Die Möbel "
               "wurden im Bürgerbüro, Erdgeschoss, aufgebaut.</cbc:Note>",
               "<cbc:Note>Vielen Dank für Ihren Auftrag. Die Möbel wurden im Bürgerbüro, Erdgeschoss, "
               "aufgebaut.</cbc:Note>\n  <cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>",
               "XSD", "InvoiceTypeCode",
               "Das Element „InvoiceTypeCode“ steht an einer Stelle, an der eines dieser Elemente erwartet wird: "
               "„Note“, „TaxPointDate“, „DocumentCurrencyCode“, „TaxCurrencyCode“, „PricingCurrencyCode“ und "
               "weitere."},
        Mutant{"UblUnknown", "rechnung-ubl.xml", "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>",
               "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode><cbc:Foo>1</cbc:Foo>", "XSD", "Foo",
               "Das Element „Foo“ ist hier nicht vorgesehen. Erwartet wird hier eines dieser Elemente: „Note“, "
               "„TaxPointDate“, „DocumentCurrencyCode“, „TaxCurrencyCode“, „PricingCurrencyCode“ und weitere."},
        Mutant{"UblMisspelled", "rechnung-ubl.xml", "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>",
               "<cbc:DocumentCurrencyCod>EUR</cbc:DocumentCurrencyCod>", "XSD", "DocumentCurrencyCod",
               "Das Element „DocumentCurrencyCod“ ist hier nicht vorgesehen. Erwartet wird hier eines dieser "
               "Elemente: „Note“, „TaxPointDate“, „DocumentCurrencyCode“, „TaxCurrencyCode“, „PricingCurrencyCode“ "
               "und weitere."},
        Mutant{"UblMissingIssueDate", "rechnung-ubl.xml", "<cbc:IssueDate>2025-03-21</cbc:IssueDate>", "", "XSD",
               "DueDate", "Vor „DueDate“ fehlt ein Pflichtelement: erwartet wird „IssueDate“."},
        Mutant{"UblImpossibleDate", "rechnung-ubl.xml", "<cbc:IssueDate>2025-03-21</cbc:IssueDate>",
               "<cbc:IssueDate>2024-13-01</cbc:IssueDate>", "XSD", "IssueDate",
               "„2024-13-01“ ist kein gültiges Datum."},
        Mutant{"UblDuplicateTotal", "rechnung-ubl.xml", "  <cac:LegalMonetaryTotal>",
               "  <cac:LegalMonetaryTotal><cbc:PayableAmount currencyID=\"EUR\">1</cbc:PayableAmount>"
               "</cac:LegalMonetaryTotal>\n  <cac:LegalMonetaryTotal>",
               "XSD", "LegalMonetaryTotal", "Das Element „LegalMonetaryTotal“ kommt mehr als einmal vor."},
        Mutant{"UblMissingAttribute", "rechnung-ubl.xml", "<cbc:PayableAmount currencyID=\"EUR\">",
               "<cbc:PayableAmount>", "XSD", "PayableAmount",
               "Am Element „PayableAmount“ fehlt das Attribut „currencyID“."},
        Mutant{"CiiSwapped", "rechnung-cii.xml", "<ram:ID>RE-2025-04711</ram:ID>\n    <ram:TypeCode>380</ram:TypeCode>",
               "<ram:TypeCode>380</ram:TypeCode>\n    <ram:ID>RE-2025-04711</ram:ID>", "XSD", "TypeCode",
               "Das Element „TypeCode“ steht an einer Stelle, an der „ID“ erwartet wird."},
        Mutant{"CiiMissingNumber", "rechnung-cii.xml", "<ram:ID>RE-2025-04711</ram:ID>\n    <ram:TypeCode>",
               "<ram:TypeCode>", "XSD", "TypeCode", "Vor „TypeCode“ fehlt ein Pflichtelement: erwartet wird „ID“."},
        Mutant{"CiiUnknown", "rechnung-cii.xml", "<ram:TypeCode>380</ram:TypeCode>",
               "<ram:TypeCode>380</ram:TypeCode><ram:Foo/>", "XSD", "Foo",
               "Das Element „Foo“ ist hier nicht vorgesehen. Erwartet wird hier „IssueDateTime“."},
        Mutant{
            "CiiDuplicateTotals", "rechnung-cii.xml", "      <ram:SpecifiedTradeSettlementHeaderMonetarySummation>",
            "      <ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:DuePayableAmount>1</ram:DuePayableAmount>"
            "</ram:SpecifiedTradeSettlementHeaderMonetarySummation>\n"
            "      <ram:SpecifiedTradeSettlementHeaderMonetarySummation>",
            "XSD", "SpecifiedTradeSettlementHeaderMonetarySummation",
            "Das Element „SpecifiedTradeSettlementHeaderMonetarySummation“ kommt mehr als einmal vor."},
        // CII writes dates as text, which the schema lets pass: the date is a rule of its own.
        Mutant{"CiiImpossibleDate", "rechnung-cii.xml",
               "<udt:DateTimeString format=\"102\">20250314</udt:DateTimeString>",
               "<udt:DateTimeString format=\"102\">20241301</udt:DateTimeString>", "CII-DATUM", "DateTimeString",
               "„20241301“ ist kein gültiges Datum der Form JJJJMMTT (Format 102)."},
        Mutant{"CiiThirtiethOfFebruary", "rechnung-cii.xml",
               "<udt:DateTimeString format=\"102\">20250314</udt:DateTimeString>",
               "<udt:DateTimeString format=\"102\">20240230</udt:DateTimeString>", "CII-DATUM", "DateTimeString",
               "„20240230“ ist kein gültiges Datum der Form JJJJMMTT (Format 102)."}),
    [](const auto& info) { return std::string(info.param.name); });

// MINIMUM leaves the delivery empty by type: a line break inside is the whole fault, and the text
// says so instead of asking for elements.
TEST(SchemaStep, NamesALineBreakInAnEmptyElement) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
  xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
  <rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>
    <ram:ID>urn:factur-x.eu:1p0:minimum</ram:ID>
  </ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>
  <rsm:ExchangedDocument><ram:ID>471102</ram:ID><ram:TypeCode>380</ram:TypeCode>
    <ram:IssueDateTime><udt:DateTimeString format="102">20180305</udt:DateTimeString></ram:IssueDateTime>
  </rsm:ExchangedDocument>
  <rsm:SupplyChainTradeTransaction>
    <ram:ApplicableHeaderTradeAgreement>
      <ram:SellerTradeParty><ram:Name>Lieferant GmbH</ram:Name>
        <ram:PostalTradeAddress><ram:CountryID>DE</ram:CountryID></ram:PostalTradeAddress>
      </ram:SellerTradeParty>
      <ram:BuyerTradeParty><ram:Name>Kunden AG Mitte</ram:Name></ram:BuyerTradeParty>
    </ram:ApplicableHeaderTradeAgreement>
    <ram:ApplicableHeaderTradeDelivery>
    </ram:ApplicableHeaderTradeDelivery>
    <ram:ApplicableHeaderTradeSettlement>
      <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
      <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
        <ram:TaxBasisTotalAmount>198.00</ram:TaxBasisTotalAmount>
        <ram:TaxTotalAmount currencyID="EUR">37.62</ram:TaxTotalAmount>
        <ram:GrandTotalAmount>235.62</ram:GrandTotalAmount>
        <ram:DuePayableAmount>235.62</ram:DuePayableAmount>
      </ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    </ram:ApplicableHeaderTradeSettlement>
  </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>)";
    const Checked checked = check_text(xml);
    std::string all;
    for (const auto& f : checked.result.findings)
        if (f.rule == "XSD") all += std::string(f.element.local()) + ": " + f.message + "\n";
    EXPECT_EQ(all,
              "ApplicableHeaderTradeDelivery: Das Element „ApplicableHeaderTradeDelivery“ muss ganz leer sein, auch "
              "ohne Leerzeichen oder Zeilenumbruch darin.\n");
}

// A hostile file cannot make the list explode: the errors beyond the bound are only counted.
TEST(SchemaStep, ListsABoundedNumberOfErrorsAndCountsTheRest) {
    // Each line with an element of its own that the schema does not know: one error a line.
    std::string lines;
    for (std::size_t i = 0; i < schema::MAX_LISTED_ERRORS + 200; ++i)
        lines += "<cac:InvoiceLine><cbc:Foo/></cac:InvoiceLine>\n";
    const std::string xml =
        replaced(kolvaro::test::read_bytes(EXAMPLES / "rechnung-ubl.xml"), "</ubl:Invoice>", lines + "</ubl:Invoice>");
    const Checked checked = check_text(xml);
    const ValidationResult& r = checked.result;
    EXPECT_GE(r.schema.errors, schema::MAX_LISTED_ERRORS + 200);
    std::size_t listed = 0;
    for (const auto& f : r.findings) listed += f.rule == "XSD";
    EXPECT_EQ(listed, schema::MAX_LISTED_ERRORS);
    EXPECT_EQ(r.schema_errors_not_listed(), r.schema.errors - listed);
    EXPECT_NE(kolvaro::checks::verdict_text(r).find(
                  std::to_string(r.count(Level::error) + r.schema_errors_not_listed()) + " Fehler"),
              std::string::npos);
}

// The schemas come from the program: a location the document names is not read, and the loader
// answers nothing outside the built-in set, not even a file that exists.
TEST(SchemaStep, LoadsNothingADocumentNames) {
    const kolvaro::test::TempDir dir;
    // Were it read, this schema would reject every invoice.
    const fs::path bad = dir.file("boese.xsd",
                                  "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                  "targetNamespace=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\">"
                                  "<xs:element name=\"Invoice\" type=\"xs:integer\"/></xs:schema>");
    const std::string url = "file://" + bad.string();
    const std::string xml = replaced(kolvaro::test::read_bytes(EXAMPLES / "rechnung-ubl.xml"), "<ubl:Invoice ",
                                     "<ubl:Invoice xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                     "xsi:schemaLocation=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2 " +
                                         url + "\" xsi:noNamespaceSchemaLocation=\"" + url + "\" ");
    const Checked checked = check_text(xml);
    EXPECT_TRUE(checked.result.schema.checked);
    EXPECT_TRUE(checked.result.schema.valid) << checked.result.schema.errors;

    // An external entity, handed to the schema step directly (the reader refuses any DTD): its
    // content would be an element the schema rejects.
    const fs::path secret = dir.file("geheim.txt", "<cbc:Foo/>");
    const std::string with_entity =
        "<!DOCTYPE ubl:Invoice [<!ENTITY x SYSTEM \"file://" + secret.string() + "\">]>" +
        replaced(kolvaro::test::read_bytes(EXAMPLES / "rechnung-ubl.xml"),
                 "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>", "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>&x;");
    const auto outcome = schema::validate(with_entity, schema::Schema::ubl_invoice, nullptr);
    for (const auto& e : outcome.errors) EXPECT_EQ(e.message.find("Foo"), std::string::npos) << e.message;

    // The loader itself, as libxml2 asks it for anything.
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    ASSERT_NE(context, nullptr);
    for (const std::string& address : {url, bad.string(), std::string("http://127.0.0.1:9/x.xsd"),
                                       std::string("kolvaro-schema:///../../etc/passwd")}) {
        xmlParserInputPtr input = xmlLoadExternalEntity(address.c_str(), nullptr, context);
        EXPECT_EQ(input, nullptr) << address;
        if (input != nullptr) xmlFreeInputStream(input);
    }
    xmlFreeParserCtxt(context);
}

// Checks run on worker threads: several at once share the compiled schemas.
TEST(SchemaStep, ValidatesOnSeveralThreadsAtOnce) {
    const std::string ubl = kolvaro::test::read_bytes(EXAMPLES / "rechnung-ubl.xml");
    const std::string cii = kolvaro::test::read_bytes(EXAMPLES / "rechnung-cii.xml");
    const std::string bad = replaced(ubl, "<cbc:IssueDate>2025-03-21", "<cbc:IssueDate>2024-13-01");
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                const bool valid_ubl = schema::validate(ubl, schema::Schema::ubl_invoice, nullptr).valid;
                const bool valid_cii = schema::validate(cii, schema::Schema::cii_d16b, nullptr).valid;
                const auto outcome = schema::validate(bad, schema::Schema::ubl_invoice, nullptr);
                const bool right = valid_ubl && valid_cii && outcome.error_count == 1 &&
                                   outcome.errors[0].message == "„2024-13-01“ ist kein gültiges Datum.";
                if (!right) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// For every corpus file the official schemas were run on: the same answer.
TEST(SchemaStep, CorpusAgreesWithTheOfficialSchemas) {
    const fs::path corpus = KOLVARO_CORPUS_DIR;
    std::ifstream verdicts(fs::path(KOLVARO_VALIDATION_DIR) / "validator-verdicts.jsonl");
    if (!fs::is_directory(corpus) || !verdicts) GTEST_SKIP() << "corpus or verdicts not present";
    std::size_t compared = 0;
    std::string line;
    while (std::getline(verdicts, line)) {
        const auto record = nlohmann::json::parse(line);
        if (!record.contains("xsd")) continue;
        const fs::path path = corpus / record["path"].get<std::string>();
        if (!fs::exists(path)) continue;
        const bool expected = record["xsd"]["valid"].get<bool>();
        try {
            const auto document = kolvaro::reader::load_invoice(path);
            if (!document.has_xml()) {
                // A PDF whose invoice XML does not parse: the official schema rejects it too.
                EXPECT_FALSE(expected) << path;
                continue;
            }
            const ValidationResult r = check_invoice(document);
            EXPECT_TRUE(r.schema.checked) << path;
            EXPECT_EQ(r.schema.valid, expected) << path << "\n" << record["xsd"].dump();
            ++compared;
        } catch (const kolvaro::reader::InvoiceReadError& e) {
            // Bytes the reader refuses are never checked; the official schema must reject them too.
            EXPECT_FALSE(expected) << path << ": " << e.what();
        }
    }
    EXPECT_GT(compared, 0u);
}

TEST(SchemaChoice, ByRootAndProfile) {
    struct Case {
        const char* id;
        schema::Schema expected;
        const char* name;
    };
    const Case cases[] = {
        {"urn:cen.eu:en16931:2017", schema::Schema::cii_d16b, "Schema CII"},
        {"urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0", schema::Schema::cii_d16b,
         "Schema CII"},
        {"urn:factur-x.eu:1p0:minimum", schema::Schema::facturx_minimum, "Schema Factur-X MINIMUM"},
        {"urn:zugferd.de:2p0:minimum", schema::Schema::facturx_minimum, "Schema Factur-X MINIMUM"},
        {"urn:factur-x.eu:1p0:basicwl", schema::Schema::facturx_basic_wl, "Schema Factur-X BASIC WL"},
        {"urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic", schema::Schema::facturx_basic,
         "Schema Factur-X BASIC"},
        {"urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended", schema::Schema::facturx_extended,
         "Schema Factur-X EXTENDED"},
    };
    for (const auto& c : cases) {
        const auto tree = kolvaro::reader::safe_parse_xml(
            std::string(
                "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
                "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\">"
                "<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>") +
            c.id +
            "</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
            "</rsm:CrossIndustryInvoice>");
        const auto choice = schema::choose_schema(tree->root());
        EXPECT_EQ(choice.schema, c.expected) << c.id;
        EXPECT_EQ(choice.name, c.name) << c.id;
        // Every built-in schema compiles, and this skeleton is not valid against any of them.
        const auto outcome = schema::validate(std::string_view("<x/>"), c.expected, nullptr);
        EXPECT_TRUE(outcome.checked);
        EXPECT_FALSE(outcome.valid);
        ASSERT_FALSE(outcome.errors.empty());
        EXPECT_EQ(outcome.errors[0].message, "Das Wurzelelement „x“ ist in diesem XML-Schema nicht vorgesehen.");
    }
    const auto old = kolvaro::reader::safe_parse_xml(
        "<rsm:CrossIndustryDocument xmlns:rsm=\"urn:ferd:CrossIndustryDocument:invoice:1p0\"/>");
    const auto choice = schema::choose_schema(old->root());
    EXPECT_EQ(choice.schema, schema::Schema::none);
    EXPECT_NE(choice.reason.find("ZUGFeRD 1.0"), std::string::npos);
}

}  // namespace
