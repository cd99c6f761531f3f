// The pages against the XML, on page texts written here: the notations a reader accepts and the
// labelled values that contradict the XML.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "model/invoice.hpp"
#include "pdf_consistency/consistency.hpp"
#include "pdf_consistency/facturx_facts.hpp"
#include "reader/xml_parse.hpp"

using namespace kolvaro;
using pdf_consistency::Outcome;

namespace {

constexpr const char* INVOICE = R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:ID>RE-2025-0042</cbc:ID>
  <cbc:IssueDate>2025-03-14</cbc:IssueDate>
  <cbc:DueDate>2025-03-28</cbc:DueDate>
  <cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
  <cac:AccountingSupplierParty><cac:Party>
    <cac:PartyTaxScheme><cbc:CompanyID>DE123456789</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
    <cac:PartyLegalEntity><cbc:RegistrationName>Kaufhaus  Muster GmbH</cbc:RegistrationName></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty><cac:Party>
    <cac:PartyTaxScheme><cbc:CompanyID>DE987654321</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
  </cac:Party></cac:AccountingCustomerParty>
  <cac:PaymentMeans><cbc:PaymentMeansCode>58</cbc:PaymentMeansCode>
    <cac:PayeeFinancialAccount><cbc:ID>DE89370400440532013000</cbc:ID></cac:PayeeFinancialAccount>
  </cac:PaymentMeans>
  <cac:LegalMonetaryTotal>
    <cbc:TaxInclusiveAmount currencyID="EUR">1234.50</cbc:TaxInclusiveAmount>
    <cbc:PayableAmount currencyID="EUR">1234.50</cbc:PayableAmount>
  </cac:LegalMonetaryTotal>
</Invoice>)";

// Everything the XML says, in the German way.
constexpr const char* AGREEING =
    "Kaufhaus Muster GmbH · USt-IdNr.: DE 123 456 789\n"
    "Rechnung Nr. RE-2025-0042 vom 14.03.2025\n"
    "Zahlbar bis 28.03.2025\n"
    "Gesamtbetrag                     1.234,50 €\n"
    "IBAN DE89 3704 0044 0532 0130 00\n";

struct Case {
    const char* name;
    std::string page;
    const char* term;
    Outcome outcome;
    const char* pdf = "";  // the other value the pages show
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

const Case CASES[] = {
    {"german_layout_confirms_every_term", AGREEING, "BT-84", Outcome::confirmed},
    {"english_notation",
     "Invoice No.: RE-2025-0042  Invoice date 2025-03-14\nTotal 1,234.50 EUR\nIBAN: de89370400440532013000", "BT-112",
     Outcome::confirmed},
    {"plain_notation", "Summe 1234.50 EUR", "BT-115", Outcome::confirmed},
    {"blank_grouped_amount", "Zu zahlen: EUR 1 234,50", "BT-115", Outcome::confirmed},
    {"no_break_space_grouped_amount", "Betrag 1\u00A0234,50\u00A0€", "BT-112", Outcome::confirmed},
    {"amount_inside_a_longer_number_is_not_shown", "Summe 11.234,50 €", "BT-112", Outcome::not_checked},
    {"negative_on_the_page", "Total TTC -1.234,50 €", "BT-112", Outcome::confirmed},
    {"iban_split_unevenly", "IBAN : DE89 37040044 0532 013000", "BT-84", Outcome::confirmed},
    {"date_in_words", "Datum: 14. März 2025", "BT-2", Outcome::confirmed},
    {"date_short_year", "vom 14.03.25", "BT-2", Outcome::confirmed},
    {"name_in_capitals_across_lines", "KAUFHAUS MUSTER\nGMBH", "BT-27", Outcome::confirmed},
    {"vat_id_of_the_buyer_is_no_difference", "USt-IdNr. DE 987 654 321", "BT-31", Outcome::not_checked},
    {"other_vat_id", "USt-IdNr.: DE111111111", "BT-31", Outcome::difference, "DE111111111"},
    {"other_valid_iban", replaced(AGREEING, "DE89 3704 0044 0532 0130 00", "DE12 5001 0517 0648 4898 90"), "BT-84",
     Outcome::difference, "DE12 5001 0517 0648 4898 90"},
    {"iban_appears_nowhere", replaced(AGREEING, "IBAN DE89 3704 0044 0532 0130 00", "Bankverbindung siehe Rückseite"),
     "BT-84", Outcome::difference},
    // A mistyped account on the page is not "another valid IBAN", but the XML's is still missing.
    {"invalid_iban_on_the_page", replaced(AGREEING, "DE89 3704", "DE89 3705"), "BT-84", Outcome::difference},
    {"other_invoice_number", replaced(AGREEING, "Rechnung Nr. RE-2025-0042", "Rechnungsnummer: RE-2025-0043"), "BT-1",
     Outcome::difference, "RE-2025-0043"},
    {"invoice_number_appears_nowhere", replaced(AGREEING, "Rechnung Nr. RE-2025-0042", "Rechnung"), "BT-1",
     Outcome::difference},
    {"typeset_hyphens_in_the_number", "Rechnungs-Nr.: RE\u20112025\u20100042", "BT-1", Outcome::confirmed},
    {"number_label_before_a_date_is_no_number", "Rechnungsnummer 14.03.2025\nRE-2025-0042", "BT-1", Outcome::confirmed},
    {"other_amount_due", replaced(AGREEING, "Gesamtbetrag                     1.234,50 €", "Zahlbetrag 1.243,50 €"),
     "BT-115", Outcome::difference, "1.243,50"},
    {"other_due_date", replaced(AGREEING, "Zahlbar bis 28.03.2025", "Fällig am 30.04.2025"), "BT-9",
     Outcome::difference, "30.04.2025"},
    {"label_in_a_table_head_is_no_value", "Zahlbetrag   Fälligkeit\n1.234,50   28.03.2025", "BT-115",
     Outcome::confirmed},
};

class PageTextCase : public testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        tree_ = reader::safe_parse_xml(INVOICE);
        invoice_ = std::make_unique<model::Invoice>(model::build_invoice(tree_->root()));
    }
    static std::shared_ptr<const reader::XmlTree> tree_;
    static std::unique_ptr<model::Invoice> invoice_;
};
std::shared_ptr<const reader::XmlTree> PageTextCase::tree_;
std::unique_ptr<model::Invoice> PageTextCase::invoice_;

TEST_P(PageTextCase, term_outcome) {
    const Case& c = GetParam();
    pdf_consistency::PageText pages;
    pages.read = true;
    pages.pages = {c.page};
    const auto result = pdf_consistency::compare(*invoice_, pages);
    ASSERT_TRUE(result.checked);
    const auto it =
        std::find_if(result.terms.begin(), result.terms.end(), [&](const auto& term) { return term.term == c.term; });
    ASSERT_NE(it, result.terms.end());
    EXPECT_EQ(it->outcome, c.outcome) << it->message;
    EXPECT_EQ(it->pdf, c.pdf);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageTextCase, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(PageTextCase, agreeing_pages_confirm_every_term_and_make_no_finding) {
    pdf_consistency::PageText pages;
    pages.read = true;
    pages.pages = {AGREEING};
    const auto result = pdf_consistency::compare(*invoice_, pages);
    EXPECT_EQ(result.confirmed(),
              (std::vector<std::string>{"BT-1", "BT-2", "BT-9", "BT-27", "BT-31", "BT-84", "BT-112", "BT-115"}));
    EXPECT_TRUE(pdf_consistency::findings_of(result).empty());
}

TEST_F(PageTextCase, an_iban_difference_is_an_error_with_both_values) {
    pdf_consistency::PageText pages;
    pages.read = true;
    pages.pages = {replaced(AGREEING, "DE89 3704 0044 0532 0130 00", "DE12500105170648489890")};
    const auto result = pdf_consistency::compare(*invoice_, pages);
    const auto findings = pdf_consistency::findings_of(result);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].rule, "PDF-XML-IBAN");
    EXPECT_EQ(findings[0].severity, checks::Severity::fatal);
    EXPECT_EQ(findings[0].message,
              "Die Rechnungsseite nennt die IBAN DE12 5001 0517 0648 4898 90, die XML DE89 3704 0044 0532 0130 00.");
    EXPECT_FALSE(findings[0].path.empty());
    EXPECT_EQ(result.contradicted_ibans(), std::vector<std::string>{"DE89370400440532013000"});
}

TEST_F(PageTextCase, a_further_account_beside_the_xmls_is_a_warning_only) {
    pdf_consistency::PageText pages;
    pages.read = true;
    pages.pages = {std::string(AGREEING) + "Zweitbank: IBAN DE12 5001 0517 0648 4898 90\n"};
    const auto result = pdf_consistency::compare(*invoice_, pages);
    const auto findings = pdf_consistency::findings_of(result);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].severity, checks::Severity::warning);
    EXPECT_TRUE(result.contradicted_ibans().empty());
}

TEST_F(PageTextCase, one_line_says_how_far_they_agree) {
    pdf_consistency::PageText pages;
    pages.read = true;
    pages.pages = {replaced(AGREEING, "IBAN DE89 3704 0044 0532 0130 00", "")};
    auto result = pdf_consistency::compare(*invoice_, pages);
    result.applies = true;
    EXPECT_EQ(pdf_consistency::summary_text(result), "Rechnungsseiten und XML: 7 Angaben bestätigt, 1 abweichend");
    pages.pages = {""};
    result = pdf_consistency::compare(*invoice_, pages);
    result.applies = true;
    EXPECT_EQ(pdf_consistency::summary_text(result),
              "Rechnungsseiten und XML nicht verglichen: Die Rechnungsseiten enthalten keinen Text (etwa eine "
              "eingescannte Seite).");
    result.applies = false;  // an XML file: nothing to say
    EXPECT_EQ(pdf_consistency::summary_text(result), "");
}

TEST_F(PageTextCase, pages_without_text_are_not_checked) {
    pdf_consistency::PageText pages;
    pages.read = true;
    pages.pages = {"", " \n\f "};
    const auto result = pdf_consistency::compare(*invoice_, pages);
    EXPECT_FALSE(result.checked);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_TRUE(pdf_consistency::findings_of(result).empty());
}

}  // namespace

namespace {

// XMP writes its properties as attributes or as elements; a packet with a DTD is not read.
TEST(Xmp, properties_as_attributes_or_elements) {
    const auto attributes = pdf_consistency::read_xmp(
        R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/" pdfaid:part="3" pdfaid:conformance="B"/>
<rdf:Description rdf:about="" xmlns:fx="urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#" fx:DocumentType="INVOICE"
  fx:DocumentFileName="factur-x.xml" fx:Version="1.0" fx:ConformanceLevel="EN 16931"/></rdf:RDF></x:xmpmeta><?xpacket end="w"?>)");
    EXPECT_TRUE(attributes.present);
    EXPECT_TRUE(attributes.facturx_schema);
    EXPECT_EQ(attributes.document_file_name, "factur-x.xml");
    EXPECT_EQ(attributes.conformance_level, "EN 16931");
    EXPECT_EQ(attributes.pdfa_part, "3");

    const auto elements = pdf_consistency::read_xmp(
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description xmlns:zf="urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#"><zf:ConformanceLevel> BASIC </zf:ConformanceLevel>
<zf:DocumentType>INVOICE</zf:DocumentType></rdf:Description></rdf:RDF></x:xmpmeta>)");
    EXPECT_TRUE(elements.invoice_schema);
    EXPECT_FALSE(elements.facturx_schema);
    EXPECT_EQ(elements.conformance_level, "BASIC");
    EXPECT_TRUE(elements.pdfa_part.empty());

    const auto doctype = pdf_consistency::read_xmp(
        R"(<!DOCTYPE x [<!ENTITY e "INVOICE">]><x:xmpmeta xmlns:x="adobe:ns:meta/">&e;</x:xmpmeta>)");
    EXPECT_FALSE(doctype.present);
    EXPECT_FALSE(doctype.readable);
}

}  // namespace
