// What the VAT category rules tell the user: the values involved, the element to reveal, and a
// finding (never a crash or a zero) for an amount that is no number. Whether each rule fires is
// the official unit tests' and the corpus verdicts' business.

#include <gtest/gtest.h>

#include <string>

#include "check_support.hpp"

namespace kolvaro::checks {
namespace {

// Returns the first finding of the rule, or null if it did not fire, so callers assert before
// using it. The pointer leads into the findings held by checked and is valid only as long as that
// object, which is why each test keeps it in a variable.
const Finding* finding(const test::Checked& checked, std::string_view rule) {
    for (const Finding& f : checked.result.findings)
        if (f.rule == rule) return &f;
    return nullptr;
}

// Opens two elements, the root and the trade transaction; CII_TAIL closes both in reverse order.
// What a test puts between them is therefore a child of the transaction.
constexpr const char* CII_HEAD =
    "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
    "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\">"
    "<rsm:SupplyChainTradeTransaction>";
constexpr const char* CII_TAIL = "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>";

// Opens only the root and has no matching tail, so each UBL test ends its XML with the closing
// Invoice tag itself.
constexpr const char* UBL_HEAD =
    "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
    "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
    "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">";

TEST(VatRules, TaxAmountMessageNamesTheAmountsAndRevealsTheTaxAmount) {
    // 19 % of 1000.00 is 190.00, but the breakdown states 192.50, so BR-S-09 has to fire. The
    // message must show the stated amount, the calculation and its result.
    const auto checked = test::check_xml(
        std::string(CII_HEAD) +
        "<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>"
        "<ram:ApplicableTradeTax><ram:CalculatedAmount>192.50</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode>"
        "<ram:BasisAmount>1000.00</ram:BasisAmount><ram:CategoryCode>S</ram:CategoryCode>"
        "<ram:RateApplicablePercent>19</ram:RateApplicablePercent></ram:ApplicableTradeTax>"
        "</ram:ApplicableHeaderTradeSettlement>" +
        CII_TAIL);
    const Finding* f = finding(checked, "BR-S-09");
    ASSERT_NE(f, nullptr) << checked.listing();
    EXPECT_EQ(f->severity, Severity::fatal);
    // The XML writes 192.50 and 1000.00, while the message uses German notation with a decimal
    // comma and a dot for thousands.
    EXPECT_NE(f->message.find("192,50 EUR"), std::string::npos) << f->message;
    EXPECT_NE(f->message.find("1.000,00 EUR × 19 %"), std::string::npos) << f->message;
    EXPECT_NE(f->message.find("190,00 EUR"), std::string::npos) << f->message;
    EXPECT_EQ(f->element.local(), "CalculatedAmount");
    EXPECT_EQ(f->business_terms.front(), "BT-117");
}

TEST(VatRules, RateMessageQuotesTheRateAndRevealsIt) {
    // Category Z is the zero rate, so a line with 7.5 percent contradicts its own category.
    const auto checked = test::check_xml(
        std::string(UBL_HEAD) +
        "<cac:InvoiceLine><cac:Item><cac:ClassifiedTaxCategory><cbc:ID>Z</cbc:ID><cbc:Percent>7.5</cbc:Percent>"
        "<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item></cac:InvoiceLine>"
        "</Invoice>");
    const Finding* f = finding(checked, "BR-Z-05");
    ASSERT_NE(f, nullptr) << checked.listing();
    EXPECT_NE(f->message.find("angegeben ist 7,5 %"), std::string::npos) << f->message;
    EXPECT_NE(f->message.find("„Nullsatz“ (Z)"), std::string::npos) << f->message;
    // The element to reveal is the rate itself, not the tax category around it.
    EXPECT_EQ(f->element.local(), "Percent");
}

TEST(VatRules, AnAmountThatIsNoNumberIsAFinding) {
    // The taxable amount of category E is the word "zwölf", while the only line of that category
    // has 12. The two cannot be compared as numbers, so the rule must report the text as it stands
    // along with the 12,00 EUR from the line. Reading the word as zero would hide the real cause.
    const auto checked = test::check_xml(
        std::string(UBL_HEAD) +
        "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>"
        "<cac:TaxTotal><cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"EUR\">zwölf</cbc:TaxableAmount>"
        "<cbc:TaxAmount currencyID=\"EUR\">0</cbc:TaxAmount><cac:TaxCategory><cbc:ID>E</cbc:ID>"
        "<cbc:Percent>0</cbc:Percent><cbc:TaxExemptionReason>Befreit</cbc:TaxExemptionReason>"
        "<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>"
        "<cac:InvoiceLine><cbc:LineExtensionAmount currencyID=\"EUR\">12</cbc:LineExtensionAmount><cac:Item>"
        "<cac:ClassifiedTaxCategory><cbc:ID>E</cbc:ID><cbc:Percent>0</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID>"
        "</cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item></cac:InvoiceLine></Invoice>");
    const Finding* f = finding(checked, "BR-E-08");
    ASSERT_NE(f, nullptr) << checked.listing();
    EXPECT_NE(f->message.find("„zwölf“"), std::string::npos) << f->message;
    EXPECT_NE(f->message.find("12,00 EUR"), std::string::npos) << f->message;
    // The tax amount is a proper 0, as an exempt category requires, so the unreadable taxable
    // amount must not cause a second finding here.
    EXPECT_EQ(finding(checked, "BR-E-09"), nullptr) << checked.listing();
}

TEST(VatRules, NotSubjectToVatNamesTheOtherCategory) {
    // The VAT breakdown says category O, not subject to VAT, while the line is taxed under S with
    // 19 percent. An invoice with an O breakdown may not have lines of another category, so the
    // message has to name both the place and the category found.
    const auto checked = test::check_xml(
        std::string(CII_HEAD) +
        "<ram:IncludedSupplyChainTradeLineItem><ram:SpecifiedLineTradeSettlement><ram:ApplicableTradeTax>"
        "<ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>S</ram:CategoryCode>"
        "<ram:RateApplicablePercent>19</ram:RateApplicablePercent></ram:ApplicableTradeTax>"
        "</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>"
        "<ram:ApplicableHeaderTradeSettlement><ram:ApplicableTradeTax><ram:CalculatedAmount>0</ram:CalculatedAmount>"
        "<ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>0</ram:BasisAmount><ram:ExemptionReason>Nicht steuerbar"
        "</ram:ExemptionReason><ram:CategoryCode>O</ram:CategoryCode></ram:ApplicableTradeTax>"
        "</ram:ApplicableHeaderTradeSettlement>" +
        CII_TAIL);
    const Finding* f = finding(checked, "BR-O-12");
    ASSERT_NE(f, nullptr) << checked.listing();
    EXPECT_NE(f->message.find("Rechnungsposition (BG-25) mit der Kategorie „S“"), std::string::npos) << f->message;
    // Checking the parent shows that the finding points to the tax element of the line, the only
    // child of the settlement in this XML, and not to the breakdown in the header or to the
    // CategoryCode inside it.
    EXPECT_EQ(f->element.parent().local(), "SpecifiedLineTradeSettlement");
}

}  // namespace
}  // namespace kolvaro::checks
