// The core rules where CII and UBL bind them differently, each case's expectation taken from the
// official stylesheets; and what the findings tell the user.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "check_support.hpp"

namespace kolvaro::checks::test {
namespace {

enum class Doc { cii, ubl };
enum class Expect { silent, fatal, warning };

std::string document(Doc doc, std::string_view body) {
    if (doc == Doc::cii)
        return "<rsm:CrossIndustryInvoice"
               " xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\""
               " xmlns:ram=\"urn:un:unece:uncefact:data:standard:"
               "ReusableAggregateBusinessInformationEntity:100\""
               " xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\">"
               "<rsm:SupplyChainTradeTransaction>" +
               std::string(body) + "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>";
    return "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\""
           " xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\""
           " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">" +
           std::string(body) + "</Invoice>";
}

const Finding* finding(const Checked& checked, std::string_view rule) {
    for (const Finding& f : checked.result.findings)
        if (f.rule == rule) return &f;
    return nullptr;
}

std::size_t count(const Checked& checked, std::string_view rule) {
    std::size_t n = 0;
    for (const Finding& f : checked.result.findings)
        if (f.rule == rule) ++n;
    return n;
}

struct BindingCase {
    const char* name;
    Doc doc;
    const char* rule;
    Expect expect;
    const char* body;
};

// Named in test output by what the case is about, not by its bytes.
void PrintTo(const BindingCase& c, std::ostream* os) {
    *os << c.name;
}

class CoreRuleBinding : public ::testing::TestWithParam<BindingCase> {};

TEST_P(CoreRuleBinding, FiresAsTheOfficialStylesheetDoes) {
    const BindingCase& c = GetParam();
    const Checked checked = check_xml(document(c.doc, c.body));
    ASSERT_TRUE(checked.result.checked) << checked.result.reason;
    switch (c.expect) {
        case Expect::silent:
            EXPECT_FALSE(checked.fired(c.rule)) << checked.listing();
            break;
        case Expect::fatal:
            EXPECT_TRUE(checked.fired(c.rule, Severity::fatal)) << checked.listing();
            break;
        case Expect::warning:
            EXPECT_TRUE(checked.fired(c.rule, Severity::warning)) << checked.listing();
            EXPECT_FALSE(checked.fired(c.rule, Severity::fatal)) << checked.listing();
            break;
    }
}

const BindingCase binding_cases[] = {
    // CII rounds BT-106 - BT-107 + BT-108 even without allowances and charges
    {"cii_co13_rounds", Doc::cii, "BR-CO-13", Expect::silent,
     R"(<ram:ApplicableHeaderTradeSettlement>)"
     R"(<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:LineTotalAmount>100.004)"
     R"(</ram:LineTotalAmount><ram:TaxBasisTotalAmount>100.00</ram:TaxBasisTotalAmount>)"
     R"(</ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // UBL compares BT-109 with BT-106 unrounded when there are no allowances and charges
    {"ubl_co13_exact", Doc::ubl, "BR-CO-13", Expect::fatal,
     R"(<cac:LegalMonetaryTotal><cbc:LineExtensionAmount>100.004</cbc:LineExtensionAmount>)"
     R"(<cbc:TaxExclusiveAmount>100.00</cbc:TaxExclusiveAmount></cac:LegalMonetaryTotal>)"},
    // CII compares the amount due without rounding
    {"cii_co16_exact", Doc::cii, "BR-CO-16", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeSettlement>)"
     R"(<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:GrandTotalAmount>100.005)"
     R"(</ram:GrandTotalAmount><ram:TotalPrepaidAmount>0</ram:TotalPrepaidAmount>)"
     R"(<ram:DuePayableAmount>100.01</ram:DuePayableAmount>)"
     R"(</ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // UBL rounds BT-112 - BT-113
    {"ubl_co16_rounds", Doc::ubl, "BR-CO-16", Expect::silent,
     R"(<cac:LegalMonetaryTotal><cbc:TaxInclusiveAmount>100.005</cbc:TaxInclusiveAmount>)"
     R"(<cbc:PrepaidAmount>0</cbc:PrepaidAmount><cbc:PayableAmount>100.01)"
     R"(</cbc:PayableAmount></cac:LegalMonetaryTotal>)"},
    // CII asks for the seller country even without an address
    {"cii_br09_no_address", Doc::cii, "BR-09", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty><ram:Name>S</ram:Name>)"
     R"(</ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>)"},
    // UBL asks for the seller country only within an address
    {"ubl_br09_no_address", Doc::ubl, "BR-09", Expect::silent,
     R"(<cac:AccountingSupplierParty><cac:Party><cac:PartyLegalEntity>)"
     R"(<cbc:RegistrationName>S</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party>)"
     R"(</cac:AccountingSupplierParty>)"},
    // CII: lines without a VAT breakdown
    {"cii_co18_two_lines", Doc::cii, "BR-CO-18", Expect::fatal,
     R"(<ram:IncludedSupplyChainTradeLineItem/><ram:IncludedSupplyChainTradeLineItem/>)"
     R"(<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR)"
     R"(</ram:InvoiceCurrencyCode></ram:ApplicableHeaderTradeSettlement>)"},
    // CII: a VAT accounting currency equal to the invoice currency
    {"cii_br53_same_currency", Doc::cii, "BR-53", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:TaxCurrencyCode>EUR</ram:TaxCurrencyCode>)"
     R"(<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>)"
     R"(<ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(<ram:TaxTotalAmount currencyID="EUR">19.00</ram:TaxTotalAmount>)"
     R"(</ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // CII: VAT total with three decimals
    {"cii_dec13_three", Doc::cii, "BR-DEC-13", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR)"
     R"(</ram:InvoiceCurrencyCode><ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(<ram:TaxTotalAmount currencyID="EUR">19.123</ram:TaxTotalAmount>)"
     R"(</ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // CII: a trailing zero is no third decimal
    {"cii_dec13_trailing_zero", Doc::cii, "BR-DEC-13", Expect::silent,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR)"
     R"(</ram:InvoiceCurrencyCode><ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(<ram:TaxTotalAmount currencyID="EUR">19.100</ram:TaxTotalAmount>)"
     R"(</ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // CII: period ending before it starts
    {"cii_br29_reversed", Doc::cii, "BR-29", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:BillingSpecifiedPeriod><ram:StartDateTime>)"
     R"(<udt:DateTimeString format="102">20240301</udt:DateTimeString></ram:StartDateTime>)"
     R"(<ram:EndDateTime><udt:DateTimeString format="102">20240229</udt:DateTimeString>)"
     R"(</ram:EndDateTime></ram:BillingSpecifiedPeriod>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // CII: period dates not in format 102 cannot be ordered
    {"cii_br29_not_102", Doc::cii, "BR-29", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:BillingSpecifiedPeriod><ram:StartDateTime>)"
     R"(<udt:DateTimeString format="610">202402</udt:DateTimeString></ram:StartDateTime>)"
     R"(<ram:EndDateTime><udt:DateTimeString format="610">202403</udt:DateTimeString>)"
     R"(</ram:EndDateTime></ram:BillingSpecifiedPeriod>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // UBL: a ClassifiedTaxCategory outside its namespace is none
    {"ubl_co04_unprefixed", Doc::ubl, "BR-CO-04", Expect::fatal,
     R"(<cac:InvoiceLine><cbc:ID>1</cbc:ID><cac:Item><ClassifiedTaxCategory><cbc:ID>S)"
     R"(</cbc:ID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></ClassifiedTaxCategory>)"
     R"(</cac:Item></cac:InvoiceLine>)"},
    // UBL: the line VAT category in its namespace
    {"ubl_co04_prefixed", Doc::ubl, "BR-CO-04", Expect::silent,
     R"(<cac:InvoiceLine><cbc:ID>1</cbc:ID><cac:Item><cac:ClassifiedTaxCategory><cbc:ID>S)"
     R"(</cbc:ID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>)"
     R"(</cac:ClassifiedTaxCategory></cac:Item></cac:InvoiceLine>)"},
    // CII: a full card number is fatal
    {"cii_br51_card", Doc::cii, "BR-51", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:SpecifiedTradeSettlementPaymentMeans>)"
     R"(<ram:TypeCode>48</ram:TypeCode><ram:ApplicableTradeSettlementFinancialCard>)"
     R"(<ram:ID>123456789012</ram:ID></ram:ApplicableTradeSettlementFinancialCard>)"
     R"(</ram:SpecifiedTradeSettlementPaymentMeans></ram:ApplicableHeaderTradeSettlement>)"},
    // UBL: a full card number is a warning
    {"ubl_br51_card", Doc::ubl, "BR-51", Expect::warning,
     R"(<cac:PaymentMeans><cbc:PaymentMeansCode>48</cbc:PaymentMeansCode><cac:CardAccount>)"
     R"(<cbc:PrimaryAccountNumberID>123456789012</cbc:PrimaryAccountNumberID>)"
     R"(</cac:CardAccount></cac:PaymentMeans>)"},
    // CII: electronic address without URIID
    {"cii_br62_no_uri", Doc::cii, "BR-62", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty>)"
     R"(<ram:URIUniversalCommunication/></ram:SellerTradeParty>)"
     R"(</ram:ApplicableHeaderTradeAgreement>)"},
    // UBL: payee named like the seller trading name
    {"ubl_br17_trading_name", Doc::ubl, "BR-17", Expect::fatal,
     R"(<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>Handel</cbc:Name>)"
     R"(</cac:PartyName><cac:PartyLegalEntity><cbc:RegistrationName>Firma)"
     R"(</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party>)"
     R"(</cac:AccountingSupplierParty><cac:PayeeParty><cac:PartyName><cbc:Name>Handel)"
     R"(</cbc:Name></cac:PartyName></cac:PayeeParty>)"},
    // UBL: payee named like the seller legal name only
    {"ubl_br17_registration_name", Doc::ubl, "BR-17", Expect::silent,
     R"(<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>Handel</cbc:Name>)"
     R"(</cac:PartyName><cac:PartyLegalEntity><cbc:RegistrationName>Firma)"
     R"(</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party>)"
     R"(</cac:AccountingSupplierParty><cac:PayeeParty><cac:PartyName><cbc:Name>Firma)"
     R"(</cbc:Name></cac:PartyName></cac:PayeeParty>)"},
    // CII: payee named like the seller
    {"cii_br17_seller_name", Doc::cii, "BR-17", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty><ram:Name>Firma</ram:Name>)"
     R"(</ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>)"
     R"(<ram:ApplicableHeaderTradeSettlement><ram:PayeeTradeParty><ram:Name>Firma</ram:Name>)"
     R"(</ram:PayeeTradeParty></ram:ApplicableHeaderTradeSettlement>)"},
    // CII: the totals read indicator 0 as an allowance
    {"cii_co11_indicator_zero", Doc::cii, "BR-CO-11", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:SpecifiedTradeAllowanceCharge>)"
     R"(<ram:ChargeIndicator><udt:Indicator>0</udt:Indicator></ram:ChargeIndicator>)"
     R"(<ram:ActualAmount>5.00</ram:ActualAmount><ram:Reason>R</ram:Reason>)"
     R"(</ram:SpecifiedTradeAllowanceCharge>)"
     R"(<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:AllowanceTotalAmount>0.00)"
     R"(</ram:AllowanceTotalAmount></ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // CII: no VAT total but equal totals
    {"cii_co15_no_vat", Doc::cii, "BR-CO-15", Expect::silent,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR)"
     R"(</ram:InvoiceCurrencyCode><ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(<ram:TaxBasisTotalAmount>100.00</ram:TaxBasisTotalAmount>)"
     R"(<ram:GrandTotalAmount>100.00</ram:GrandTotalAmount>)"
     R"(</ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // UBL: no VAT total in the invoice currency
    {"ubl_co15_no_vat", Doc::ubl, "BR-CO-15", Expect::fatal,
     R"(<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode><cac:LegalMonetaryTotal>)"
     R"(<cbc:TaxExclusiveAmount>100.00</cbc:TaxExclusiveAmount>)"
     R"(<cbc:TaxInclusiveAmount>100.00</cbc:TaxInclusiveAmount></cac:LegalMonetaryTotal>)"},
    // UBL: a line period is judged by BR-30 only
    {"ubl_br29_line_period", Doc::ubl, "BR-29", Expect::silent,
     R"(<cac:InvoiceLine><cac:InvoicePeriod><cbc:StartDate>2024-03-01</cbc:StartDate>)"
     R"(<cbc:EndDate>2024-02-01</cbc:EndDate></cac:InvoicePeriod></cac:InvoiceLine>)"},
    // UBL: a sub-line period is judged as an invoicing period
    {"ubl_br29_sub_line_period", Doc::ubl, "BR-29", Expect::fatal,
     R"(<cac:InvoiceLine><cac:SubInvoiceLine><cac:InvoicePeriod><cbc:StartDate>2024-03-01)"
     R"(</cbc:StartDate><cbc:EndDate>2024-02-01</cbc:EndDate></cac:InvoicePeriod>)"
     R"(</cac:SubInvoiceLine></cac:InvoiceLine>)"},
    // CII: tax point date and its code
    {"cii_co03_both", Doc::cii, "BR-CO-03", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:ApplicableTradeTax><ram:TaxPointDate>)"
     R"(<udt:DateString format="102">20240301</udt:DateString></ram:TaxPointDate>)"
     R"(<ram:DueDateTypeCode>5</ram:DueDateTypeCode></ram:ApplicableTradeTax>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // CII: a category O breakdown is left to the BR-O rules
    {"cii_br45_category_o", Doc::cii, "BR-45", Expect::silent,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:ApplicableTradeTax>)"
     R"(<ram:CalculatedAmount>0.00</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode>)"
     R"(<ram:CategoryCode>O</ram:CategoryCode></ram:ApplicableTradeTax>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // CII: a category S breakdown without taxable amount
    {"cii_br45_category_s", Doc::cii, "BR-45", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:ApplicableTradeTax>)"
     R"(<ram:CalculatedAmount>0.00</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode>)"
     R"(<ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>19)"
     R"(</ram:RateApplicablePercent></ram:ApplicableTradeTax>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // CII: BR-CO-03 is not judged on a category O breakdown
    {"cii_co03_category_o", Doc::cii, "BR-CO-03", Expect::silent,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:ApplicableTradeTax><ram:TypeCode>VAT)"
     R"(</ram:TypeCode><ram:CategoryCode>O</ram:CategoryCode><ram:TaxPointDate>)"
     R"(<udt:DateString format="102">20240301</udt:DateString></ram:TaxPointDate>)"
     R"(<ram:DueDateTypeCode>5</ram:DueDateTypeCode></ram:ApplicableTradeTax>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // CII: sub-lines count into BT-106
    {"cii_co10_sums_every_line", Doc::cii, "BR-CO-10", Expect::fatal,
     R"(<ram:IncludedSupplyChainTradeLineItem><ram:SpecifiedLineTradeSettlement>)"
     R"(<ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>100.00)"
     R"(</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation>)"
     R"(</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>)"
     R"(<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument>)"
     R"(<ram:LineID>1.1</ram:LineID><ram:ParentLineID>1</ram:ParentLineID>)"
     R"(</ram:AssociatedDocumentLineDocument><ram:SpecifiedLineTradeSettlement>)"
     R"(<ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>100.00)"
     R"(</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation>)"
     R"(</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>)"
     R"(<ram:ApplicableHeaderTradeSettlement>)"
     R"(<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:LineTotalAmount>100.00)"
     R"(</ram:LineTotalAmount></ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
    // CII: the VAT total in the invoice currency counts over every monetary summation
    {"cii_co15_two_summations", Doc::cii, "BR-CO-15", Expect::fatal,
     R"(<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>)"
     R"(<ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(<ram:TaxBasisTotalAmount>100.00</ram:TaxBasisTotalAmount>)"
     R"(<ram:TaxTotalAmount currencyID="EUR">19.00</ram:TaxTotalAmount>)"
     R"(<ram:GrandTotalAmount>119.00</ram:GrandTotalAmount>)"
     R"(</ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(<ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(<ram:TaxBasisTotalAmount>100.00</ram:TaxBasisTotalAmount>)"
     R"(<ram:TaxTotalAmount currencyID="EUR">19.00</ram:TaxTotalAmount>)"
     R"(<ram:GrandTotalAmount>119.00</ram:GrandTotalAmount>)"
     R"(</ram:SpecifiedTradeSettlementHeaderMonetarySummation>)"
     R"(</ram:ApplicableHeaderTradeSettlement>)"},
};

INSTANTIATE_TEST_SUITE_P(Official, CoreRuleBinding, ::testing::ValuesIn(binding_cases),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr const char* cii_settlement_open =
    "<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>";

std::string cii_line(std::string_view id, std::string_view net) {
    return "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>" + std::string(id) +
           "</ram:LineID></ram:AssociatedDocumentLineDocument><ram:SpecifiedLineTradeSettlement>"
           "<ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>" +
           std::string(net) +
           "</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation>"
           "</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>";
}

TEST(CoreRuleMessages, LineSumNamesBothAmountsInGermanForm) {
    const Checked checked =
        check_xml(document(Doc::cii, cii_line("1", "1000.00") + cii_line("2", "233.90") + cii_settlement_open +
                                         "<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:LineTotalAmount>"
                                         "1234.00</ram:LineTotalAmount>"
                                         "</ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
                                         "</ram:ApplicableHeaderTradeSettlement>"));
    const Finding* f = finding(checked, "BR-CO-10");
    ASSERT_NE(f, nullptr) << checked.listing();
    EXPECT_EQ(f->severity, Severity::fatal);
    EXPECT_EQ(f->message,
              "Die Summe der Positionsnettobeträge (BT-106) ist 1.234,00 EUR; die Positionen "
              "(BT-131) ergeben zusammen 1.233,90 EUR.");
    EXPECT_EQ(f->business_terms, (std::vector<std::string>{"BT-106", "BT-131"}));
    EXPECT_TRUE(f->path.ends_with("/SpecifiedTradeSettlementHeaderMonetarySummation[1]/LineTotalAmount[1]")) << f->path;
}

TEST(CoreRuleMessages, VatAmountOffByMoreThanOneShowsTheExpectedAmount) {
    const Checked checked =
        check_xml(document(Doc::ubl,
                           "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode><cac:TaxTotal>"
                           "<cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"EUR\">1000.00</cbc:TaxableAmount>"
                           "<cbc:TaxAmount currencyID=\"EUR\">170.00</cbc:TaxAmount><cac:TaxCategory><cbc:ID>S</cbc:ID>"
                           "<cbc:Percent>19</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
                           "</cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>"));
    const Finding* f = finding(checked, "BR-CO-17");
    ASSERT_NE(f, nullptr) << checked.listing();
    EXPECT_NE(f->message.find("170,00 EUR"), std::string::npos) << f->message;
    EXPECT_NE(f->message.find("1.000,00 EUR mal 19 %"), std::string::npos) << f->message;
    EXPECT_NE(f->message.find("190,00 EUR"), std::string::npos) << f->message;
    EXPECT_NE(f->message.find("„S“ mit 19 %"), std::string::npos) << f->message;
}

// Where the official stylesheet stops at an empty amount, the check names that amount and goes on.
TEST(CoreRuleValues, EmptyLineAmountIsAFindingAndTheOtherRulesStillRun) {
    const Checked checked =
        check_xml(document(Doc::cii, cii_line("1", "") + cii_settlement_open +
                                         "<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:LineTotalAmount>"
                                         "10.00</ram:LineTotalAmount>"
                                         "</ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
                                         "</ram:ApplicableHeaderTradeSettlement>"));
    const Finding* f = finding(checked, "BR-CO-10");
    ASSERT_NE(f, nullptr) << checked.listing();
    EXPECT_NE(f->message.find("(BT-131) ist leer"), std::string::npos) << f->message;
    EXPECT_TRUE(f->path.ends_with("/SpecifiedTradeSettlementLineMonetarySummation[1]/LineTotalAmount[1]")) << f->path;
    EXPECT_TRUE(checked.fired("BR-02", Severity::fatal)) << checked.listing();
    EXPECT_TRUE(checked.fired("BR-25", Severity::fatal)) << checked.listing();
}

TEST(CoreRuleValues, PriceThatIsNoNumberIsQuoted) {
    const Checked checked =
        check_xml(document(Doc::ubl,
                           "<cac:InvoiceLine><cbc:ID>7</cbc:ID><cac:Price><cbc:PriceAmount currencyID=\"EUR\">"
                           "zwölf</cbc:PriceAmount></cac:Price></cac:InvoiceLine>"));
    const Finding* f = finding(checked, "BR-27");
    ASSERT_NE(f, nullptr) << checked.listing();
    EXPECT_NE(f->message.find("„7“"), std::string::npos) << f->message;
    EXPECT_NE(f->message.find("keine Zahl: „zwölf“"), std::string::npos) << f->message;
}

TEST(CoreRuleValues, NegativePriceShowsTheAmount) {
    const Checked checked =
        check_xml(document(Doc::ubl,
                           "<cac:InvoiceLine><cbc:ID>7</cbc:ID><cac:Price><cbc:PriceAmount currencyID=\"EUR\">"
                           "-1234.5</cbc:PriceAmount></cac:Price></cac:InvoiceLine>"));
    const Finding* f = finding(checked, "BR-27");
    ASSERT_NE(f, nullptr) << checked.listing();
    EXPECT_NE(f->message.find("negativ (-1.234,50 EUR)"), std::string::npos) << f->message;
}

// The official rule fires once per line for the same missing breakdown; one finding says it.
TEST(CoreRuleFindings, MissingBreakdownIsReportedOnceForAllLines) {
    const Checked checked =
        check_xml(document(Doc::cii, cii_line("1", "1.00") + cii_line("2", "2.00") + cii_line("3", "3.00") +
                                         cii_settlement_open + "</ram:ApplicableHeaderTradeSettlement>"));
    EXPECT_EQ(count(checked, "BR-CO-18"), 1u) << checked.listing();
    EXPECT_EQ(count(checked, "BR-25"), 3u) << checked.listing();
}

// Findings that used to mislead: each message says what is actually wrong.
struct MessageCase {
    const char* name;
    Doc doc;
    const char* rule;
    const char* body;
    const char* says;
    const char* does_not_say;
};

// Named in test output by what the case is about, not by its bytes.
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class CoreRuleMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(CoreRuleMessage, SaysWhatIsWrong) {
    const MessageCase& c = GetParam();
    const Checked checked = check_xml(document(c.doc, c.body));
    const Finding* f = finding(checked, c.rule);
    ASSERT_NE(f, nullptr) << checked.listing();
    EXPECT_NE(f->message.find(c.says), std::string::npos) << f->message;
    if (*c.does_not_say) {
        EXPECT_EQ(f->message.find(c.does_not_say), std::string::npos) << f->message;
    }
}

const MessageCase message_cases[] = {
    // A category is there; only the tax type code is wrong.
    {"cii_co04_type_code", Doc::cii, "BR-CO-04",
     "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>1</ram:LineID>"
     "</ram:AssociatedDocumentLineDocument><ram:SpecifiedLineTradeSettlement><ram:ApplicableTradeTax>"
     "<ram:TypeCode>VTA</ram:TypeCode><ram:CategoryCode>S</ram:CategoryCode></ram:ApplicableTradeTax>"
     "</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>",
     "steht „VTA“ statt „VAT“", "nennt keine Umsatzsteuerkategorie"},
    {"ubl_co04_type_code", Doc::ubl, "BR-CO-04",
     "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cac:Item><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID>"
     "<cac:TaxScheme><cbc:ID>VTA</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item></cac:InvoiceLine>",
     "steht „VTA“ statt „VAT“", "nennt keine Umsatzsteuerkategorie"},
    {"cii_co04_no_category", Doc::cii, "BR-CO-04",
     "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>1</ram:LineID>"
     "</ram:AssociatedDocumentLineDocument><ram:SpecifiedLineTradeSettlement/></ram:IncludedSupplyChainTradeLineItem>",
     "„1“ nennt keine Umsatzsteuerkategorie (BT-151)", "statt"},
    // The rate is missing, not 0 %.
    {"cii_co17_no_rate", Doc::cii, "BR-CO-17",
     "<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode><ram:ApplicableTradeTax>"
     "<ram:CalculatedAmount>19.00</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode>"
     "<ram:BasisAmount>100.00</ram:BasisAmount><ram:CategoryCode>S</ram:CategoryCode></ram:ApplicableTradeTax>"
     "</ram:ApplicableHeaderTradeSettlement>",
     "fehlt der Umsatzsteuersatz (BT-119)", "0 %"},
    {"ubl_co17_no_rate", Doc::ubl, "BR-CO-17",
     "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode><cac:TaxTotal><cac:TaxSubtotal>"
     "<cbc:TaxableAmount currencyID=\"EUR\">100.00</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"EUR\">19.00"
     "</cbc:TaxAmount><cac:TaxCategory><cbc:ID>S</cbc:ID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
     "</cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>",
     "fehlt der Umsatzsteuersatz (BT-119)", "0 %"},
    // Without a net price BR-27 says why it cannot tell the sign, instead of repeating BR-26.
    {"cii_br27_no_price", Doc::cii, "BR-27",
     "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>4</ram:LineID>"
     "</ram:AssociatedDocumentLineDocument></ram:IncludedSupplyChainTradeLineItem>",
     "ob er negativ ist, lässt sich daher nicht sagen", "ist negativ ("},
    {"ubl_br27_no_price", Doc::ubl, "BR-27", "<cac:InvoiceLine><cbc:ID>4</cbc:ID></cac:InvoiceLine>",
     "ob er negativ ist, lässt sich daher nicht sagen", "ist negativ ("},
};

INSTANTIATE_TEST_SUITE_P(Official, CoreRuleMessage, ::testing::ValuesIn(message_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kolvaro::checks::test
