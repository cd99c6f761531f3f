// Filling the model from small invoices: presence, raw text, the element of each value, terms.

#include "model/invoice.hpp"
#include "reader/xml_parse.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

using namespace kolvaro;
using model::Syntax;

namespace {

constexpr const char* CII_HEAD =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
  xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">)";

constexpr const char* UBL_HEAD =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">)";

// Keeps the tree alive as long as the invoice that points into it.
struct Built {
    std::shared_ptr<const reader::XmlTree> tree;
    model::Invoice invoice;
};

Built build(const std::string& xml) {
    Built b;
    b.tree = reader::safe_parse_xml(xml);
    b.invoice = model::build_invoice(b.tree->root());
    return b;
}

std::string cii_line(const std::string& id, const std::string& extra_doc, const std::string& amount) {
    return "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>" + id +
           "</ram:LineID>" + extra_doc +
           "</ram:AssociatedDocumentLineDocument><ram:SpecifiedLineTradeSettlement>"
           "<ram:SpecifiedTradeSettlementLineMonetarySummation><ram:LineTotalAmount>" +
           amount +
           "</ram:LineTotalAmount></ram:SpecifiedTradeSettlementLineMonetarySummation>"
           "</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>";
}

TEST(BuildCii, TellsAbsentFromEmptyAndKeepsWhatIsNotANumber) {
    const Built b = build(std::string(CII_HEAD) +
                          "<rsm:ExchangedDocument><ram:ID> R-1 </ram:ID></rsm:ExchangedDocument>"
                          "<rsm:SupplyChainTradeTransaction>" +
                          cii_line("1", "", "12,50") + cii_line("2", "", "") +
                          "<ram:ApplicableHeaderTradeAgreement><ram:BuyerReference/>"
                          "</ram:ApplicableHeaderTradeAgreement>"
                          "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>");
    const model::Invoice& inv = b.invoice;
    ASSERT_EQ(inv.syntax, Syntax::Cii);
    EXPECT_EQ(inv.number.text, "R-1");
    EXPECT_EQ(inv.number.element.text(), " R-1 ");

    EXPECT_TRUE(inv.buyer_reference.present());
    EXPECT_TRUE(inv.buyer_reference.blank());
    EXPECT_FALSE(inv.project_reference.present());
    EXPECT_EQ(inv.project_reference.count, 0u);

    ASSERT_EQ(inv.lines.size(), 2u);
    const model::Amount& comma = inv.lines[0].net_amount;
    EXPECT_TRUE(comma.present());
    EXPECT_FALSE(comma.value.is_number());
    EXPECT_EQ(comma.value.text(), "12,50");
    EXPECT_EQ(comma.element.local(), "LineTotalAmount");
    EXPECT_STREQ(comma.term, "BT-131");
    const model::Amount& empty = inv.lines[1].net_amount;
    EXPECT_TRUE(empty.present());
    EXPECT_FALSE(empty.value.is_number());
    EXPECT_TRUE(empty.blank());
}

TEST(BuildCii, SellerTermsComeFromTheirElements) {
    const Built b = build(std::string(CII_HEAD) +
                          R"(<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement>
      <ram:SellerTradeParty>
        <ram:ID>S-7</ram:ID><ram:GlobalID schemeID="0088">4000001000005</ram:GlobalID>
        <ram:Name>Muster GmbH</ram:Name>
        <ram:SpecifiedLegalOrganization><ram:ID schemeID="0002">HRB 1</ram:ID></ram:SpecifiedLegalOrganization>
        <ram:PostalTradeAddress><ram:LineThree>Hinterhaus</ram:LineThree><ram:CountryID>DE</ram:CountryID></ram:PostalTradeAddress>
        <ram:URIUniversalCommunication><ram:URIID schemeID="EM">a@b.de</ram:URIID></ram:URIUniversalCommunication>
        <ram:SpecifiedTaxRegistration><ram:ID schemeID="FC">12/345</ram:ID></ram:SpecifiedTaxRegistration>
        <ram:SpecifiedTaxRegistration><ram:ID schemeID="VA">DE123456789</ram:ID></ram:SpecifiedTaxRegistration>
      </ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>
      <ram:ApplicableHeaderTradeSettlement>
        <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode><ram:TaxCurrencyCode>SEK</ram:TaxCurrencyCode>
        <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
          <ram:TaxTotalAmount currencyID="SEK">950.00</ram:TaxTotalAmount>
          <ram:TaxTotalAmount currencyID="EUR">95.00</ram:TaxTotalAmount>
        </ram:SpecifiedTradeSettlementHeaderMonetarySummation>
      </ram:ApplicableHeaderTradeSettlement>
    </rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>)");
    const model::Seller& s = b.invoice.seller;
    ASSERT_EQ(s.identifiers.size(), 2u);
    EXPECT_EQ(s.identifiers[0].text, "S-7");
    EXPECT_FALSE(s.identifiers[0].scheme.present);
    EXPECT_EQ(s.identifiers[1].scheme.text, "0088");
    EXPECT_STREQ(s.identifiers[1].scheme.term, "BT-29-1");
    EXPECT_EQ(s.legal_registration_id.scheme.text, "0002");
    EXPECT_EQ(s.vat_identifier.text, "DE123456789");
    EXPECT_EQ(s.tax_registration_id.text, "12/345");
    EXPECT_EQ(s.electronic_address.scheme.text, "EM");
    EXPECT_EQ(s.address.line3.text, "Hinterhaus");
    EXPECT_STREQ(s.address.line3.term, "BT-162");
    EXPECT_EQ(s.address.line3.element.local(), "LineThree");
    EXPECT_FALSE(s.address.line1.present());

    // The VAT total by currency, whatever the order.
    const model::DocumentTotals& t = b.invoice.totals;
    EXPECT_EQ(t.vat_total.value, model::Decimal::parse("95"));
    EXPECT_STREQ(t.vat_total.term, "BT-110");
    EXPECT_EQ(t.vat_total_accounting.value, model::Decimal::parse("950"));
    EXPECT_STREQ(t.vat_total_accounting.term, "BT-111");
}

TEST(BuildCii, SubLinesMoveBelowTheLineTheyName) {
    // Children before their parent, as written by some producers; 3 names a missing parent.
    const Built b = build(std::string(CII_HEAD) + "<rsm:SupplyChainTradeTransaction>" +
                          cii_line("1.1", "<ram:ParentLineID>1</ram:ParentLineID>", "5") +
                          cii_line("1.2", "<ram:ParentLineID>1</ram:ParentLineID>", "5") +
                          cii_line("1", "<ram:LineStatusReasonCode>GROUP</ram:LineStatusReasonCode>", "10") +
                          cii_line("1.2.1", "<ram:ParentLineID>1.2</ram:ParentLineID>", "5") +
                          cii_line("3", "<ram:ParentLineID>9</ram:ParentLineID>", "1") +
                          "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>");
    const auto& lines = b.invoice.lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].id.text, "1");
    EXPECT_EQ(lines[0].line_status_reason_code.text, "GROUP");
    ASSERT_EQ(lines[0].sub_lines.size(), 2u);
    EXPECT_EQ(lines[0].sub_lines[0].id.text, "1.1");
    EXPECT_EQ(lines[0].sub_lines[1].id.text, "1.2");
    ASSERT_EQ(lines[0].sub_lines[1].sub_lines.size(), 1u);
    EXPECT_EQ(lines[0].sub_lines[1].sub_lines[0].id.text, "1.2.1");
    EXPECT_EQ(lines[1].id.text, "3");
}

TEST(BuildCii, LinesThatNameEachOtherStayAtTheTop) {
    const Built b = build(std::string(CII_HEAD) + "<rsm:SupplyChainTradeTransaction>" +
                          cii_line("A", "<ram:ParentLineID>B</ram:ParentLineID>", "1") +
                          cii_line("B", "<ram:ParentLineID>A</ram:ParentLineID>", "1") +
                          cii_line("C", "<ram:ParentLineID>C</ram:ParentLineID>", "1") +
                          "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>");
    const auto& lines = b.invoice.lines;
    // No line is lost, whichever way the loop is cut.
    std::size_t total = 0;
    for (const auto& l : lines) total += 1 + l.sub_lines.size();
    EXPECT_EQ(total, 3u);
}

// A view of the first lines builds only those and counts every row it leaves out, sub-lines
// at any depth included.
TEST(Build, FirstLinesOnlyAndTheRowsLeftOut) {
    const std::string sub =
        "<ram:IncludedSubordinateTradeLineItem><ram:AssociatedDocumentLineDocument>"
        "<ram:LineID>2.1</ram:LineID></ram:AssociatedDocumentLineDocument>"
        "<ram:IncludedSubordinateTradeLineItem/></ram:IncludedSubordinateTradeLineItem>";
    std::string with_sub = cii_line("2", "", "1");
    with_sub.insert(with_sub.rfind("</ram:IncludedSupplyChainTradeLineItem>"), sub);
    const std::string cii = std::string(CII_HEAD) + "<rsm:SupplyChainTradeTransaction>" + cii_line("1", "", "1") +
                            with_sub + cii_line("3", "", "1") +
                            "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>";
    const std::string ubl = std::string(UBL_HEAD) +
                            "<cac:InvoiceLine><cbc:ID>1</cbc:ID></cac:InvoiceLine>"
                            "<cac:InvoiceLine><cbc:ID>2</cbc:ID><cac:SubInvoiceLine><cbc:ID>2.1</cbc:ID>"
                            "</cac:SubInvoiceLine></cac:InvoiceLine></Invoice>";
    struct Case {
        const std::string* xml;
        std::size_t max_lines;
        std::size_t lines;
        std::size_t left_out;
    };
    for (const Case& c : {Case{&cii, model::ALL_LINES, 3, 0}, Case{&cii, 3, 3, 0}, Case{&cii, 1, 1, 4},
                          Case{&cii, 0, 0, 5}, Case{&ubl, 1, 1, 2}, Case{&ubl, 2, 2, 0}}) {
        const auto tree = reader::safe_parse_xml(*c.xml);
        const model::Invoice invoice = model::build_invoice(tree->root(), c.max_lines);
        EXPECT_EQ(invoice.lines.size(), c.lines) << c.max_lines;
        EXPECT_EQ(invoice.rows_left_out, c.left_out) << c.max_lines;
        if (c.lines > 0) {
            EXPECT_EQ(invoice.lines[0].id.text, "1");
        }
    }
}

TEST(BuildUbl, ReadsNoteSubjectsPaymentAndSubLines) {
    const Built b = build(std::string(UBL_HEAD) + R"(
  <cbc:ID>U-1</cbc:ID><cbc:IssueDate>2024-02-29</cbc:IssueDate>
  <cbc:Note>#AAI#Hinweis</cbc:Note><cbc:Note>#kein Code</cbc:Note>
  <cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
  <cac:AccountingSupplierParty><cac:Party>
    <cac:PartyIdentification><cbc:ID schemeID="SEPA">DE98ZZZ09999999999</cbc:ID></cac:PartyIdentification>
    <cac:PartyIdentification><cbc:ID>S-1</cbc:ID></cac:PartyIdentification>
    <cac:PartyTaxScheme><cbc:CompanyID>DE123456789</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
    <cac:PartyTaxScheme><cbc:CompanyID>12/345</cbc:CompanyID><cac:TaxScheme><cbc:ID>FC</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
  </cac:Party></cac:AccountingSupplierParty>
  <cac:PaymentMeans><cbc:PaymentMeansCode name="Lastschrift">59</cbc:PaymentMeansCode>
    <cbc:PaymentID>RF18</cbc:PaymentID>
    <cac:PaymentMandate><cbc:ID>M-1</cbc:ID><cac:PayerFinancialAccount><cbc:ID>DE02120300000000202051</cbc:ID></cac:PayerFinancialAccount></cac:PaymentMandate>
  </cac:PaymentMeans>
  <cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode="C62">2</cbc:InvoicedQuantity>
    <cbc:LineExtensionAmount currencyID="EUR">20.00</cbc:LineExtensionAmount>
    <cac:Item><cbc:Name>Set</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent></cac:ClassifiedTaxCategory></cac:Item>
    <cac:Price><cbc:PriceAmount currencyID="EUR">10</cbc:PriceAmount>
      <cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator><cbc:Amount currencyID="EUR">1</cbc:Amount><cbc:BaseAmount currencyID="EUR">11</cbc:BaseAmount></cac:AllowanceCharge></cac:Price>
    <cac:SubInvoiceLine><cbc:ID>1.1</cbc:ID><cbc:InvoicedQuantity unitCode="C62">1</cbc:InvoicedQuantity>
      <cbc:LineExtensionAmount currencyID="EUR">20.00</cbc:LineExtensionAmount></cac:SubInvoiceLine>
  </cac:InvoiceLine>
</Invoice>)");
    const model::Invoice& inv = b.invoice;
    ASSERT_EQ(inv.syntax, Syntax::UblInvoice);
    EXPECT_EQ(inv.issue_date.iso, "2024-02-29");
    ASSERT_EQ(inv.notes.size(), 2u);
    EXPECT_EQ(inv.notes[0].subject_code.text, "AAI");
    EXPECT_EQ(inv.notes[0].text.text, "Hinweis");
    EXPECT_FALSE(inv.notes[1].subject_code.present());
    EXPECT_EQ(inv.notes[1].text.text, "#kein Code");

    // The SEPA identification is the creditor identifier, not a seller identifier.
    ASSERT_EQ(inv.seller.identifiers.size(), 1u);
    EXPECT_EQ(inv.seller.identifiers[0].text, "S-1");
    EXPECT_EQ(inv.payment.direct_debit.creditor_identifier.text, "DE98ZZZ09999999999");
    EXPECT_EQ(inv.seller.vat_identifier.text, "DE123456789");
    EXPECT_EQ(inv.seller.tax_registration_id.text, "12/345");

    ASSERT_EQ(inv.payment.means.size(), 1u);
    EXPECT_EQ(inv.payment.means[0].type_code.text, "59");
    EXPECT_EQ(inv.payment.means[0].type_text.text, "Lastschrift");
    EXPECT_EQ(inv.payment.remittance_information.text, "RF18");
    EXPECT_EQ(inv.payment.direct_debit.mandate_reference.text, "M-1");
    EXPECT_EQ(inv.payment.direct_debit.debited_account.text, "DE02120300000000202051");

    ASSERT_EQ(inv.lines.size(), 1u);
    const model::InvoiceLine& l = inv.lines[0];
    EXPECT_EQ(l.quantity.unit.text, "C62");
    EXPECT_STREQ(l.quantity.unit.term, "BT-130");
    EXPECT_EQ(l.vat.category_code.text, "S");
    EXPECT_EQ(l.price.discount.value, model::Decimal::parse("1"));
    EXPECT_EQ(l.price.gross_price.value, model::Decimal::parse("11"));
    ASSERT_EQ(l.sub_lines.size(), 1u);
    EXPECT_EQ(l.sub_lines[0].id.text, "1.1");
    EXPECT_STREQ(l.sub_lines[0].term, "BG-25");
}

TEST(BuildUbl, AllowancesAndChargesCarryTheirOwnTerms) {
    const Built b = build(std::string(UBL_HEAD) + R"(
  <cac:AllowanceCharge><cbc:ChargeIndicator>true</cbc:ChargeIndicator><cbc:Amount currencyID="EUR">5</cbc:Amount>
    <cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent></cac:TaxCategory></cac:AllowanceCharge>
  <cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator><cbc:Amount currencyID="EUR">2</cbc:Amount>
    <cac:TaxCategory><cbc:ID>Z</cbc:ID><cbc:Percent>0</cbc:Percent></cac:TaxCategory></cac:AllowanceCharge>
  <cac:InvoiceLine><cbc:ID>1</cbc:ID>
    <cac:AllowanceCharge><cbc:ChargeIndicator>true</cbc:ChargeIndicator><cbc:Amount currencyID="EUR">1</cbc:Amount></cac:AllowanceCharge>
  </cac:InvoiceLine>
</Invoice>)");
    const model::Invoice& inv = b.invoice;
    ASSERT_EQ(inv.charges.size(), 1u);
    ASSERT_EQ(inv.allowances.size(), 1u);
    EXPECT_STREQ(inv.charges[0].term, "BG-21");
    EXPECT_STREQ(inv.charges[0].amount.term, "BT-99");
    EXPECT_STREQ(inv.charges[0].vat_category_code.term, "BT-102");
    EXPECT_EQ(inv.charges[0].vat_category_code.text, "S");
    EXPECT_STREQ(inv.allowances[0].vat_category_code.term, "BT-95");
    EXPECT_EQ(inv.allowances[0].vat_category_code.text, "Z");
    ASSERT_EQ(inv.lines.size(), 1u);
    ASSERT_EQ(inv.lines[0].charges.size(), 1u);
    EXPECT_STREQ(inv.lines[0].charges[0].term, "BG-28");
    EXPECT_STREQ(inv.lines[0].charges[0].amount.term, "BT-141");
}

struct DateCase {
    const char* xml_date;  // UBL form
    const char* iso;
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.xml_date)) << " -> " << testing::PrintToString(std::string(c.iso));
}

class UblDates : public testing::TestWithParam<DateCase> {};

TEST_P(UblDates, GiveIsoOnlyForRealDates) {
    const Built b =
        build(std::string(UBL_HEAD) + "<cbc:IssueDate>" + GetParam().xml_date + "</cbc:IssueDate></Invoice>");
    EXPECT_TRUE(b.invoice.issue_date.present());
    EXPECT_EQ(b.invoice.issue_date.iso, GetParam().iso);
}

INSTANTIATE_TEST_SUITE_P(Cases, UblDates,
                         testing::Values(DateCase{"2024-02-29", "2024-02-29"}, DateCase{"2023-02-29", ""},
                                         DateCase{"2024-13-01", ""}, DateCase{"2024-01-05Z", "2024-01-05"},
                                         DateCase{"2024-01-05+01:00", "2024-01-05"}, DateCase{"20240105", ""},
                                         DateCase{"2024-1-5", ""}, DateCase{"", ""}));

TEST(BuildCii, DatesReadFormat102Only) {
    const Built b = build(
        std::string(CII_HEAD) +
        R"(<rsm:ExchangedDocument><ram:IssueDateTime><udt:DateTimeString format="102">20240229</udt:DateTimeString></ram:IssueDateTime></rsm:ExchangedDocument>
  <rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeSettlement>
    <ram:BillingSpecifiedPeriod><ram:StartDateTime><udt:DateTimeString format="610">202402</udt:DateTimeString></ram:StartDateTime></ram:BillingSpecifiedPeriod>
    <ram:SpecifiedTradePaymentTerms><ram:DueDateDateTime><udt:DateTimeString format="102">20240230</udt:DateTimeString></ram:DueDateDateTime></ram:SpecifiedTradePaymentTerms>
  </ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>)");
    EXPECT_EQ(b.invoice.issue_date.iso, "2024-02-29");
    EXPECT_EQ(b.invoice.issue_date.format.text, "102");
    EXPECT_TRUE(b.invoice.invoicing_period.start.present());
    EXPECT_EQ(b.invoice.invoicing_period.start.iso, "");
    EXPECT_EQ(b.invoice.invoicing_period.start.format.text, "610");
    EXPECT_TRUE(b.invoice.payment_due_date.present());
    EXPECT_EQ(b.invoice.payment_due_date.iso, "");
}

TEST(Build, OtherRootsGiveAnEmptyInvoice) {
    const Built b = build("<FatturaElettronica><ID>1</ID></FatturaElettronica>");
    EXPECT_EQ(b.invoice.syntax, Syntax::Other);
    EXPECT_FALSE(b.invoice.number.present());
    EXPECT_EQ(model::build_invoice(reader::Element()).syntax, Syntax::Other);
}

}  // namespace

namespace {

TEST(BuildZugferd1, ReadsTheOlderNamesAndItsLogisticsCharges) {
    const Built b = build(R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryDocument xmlns:rsm="urn:ferd:CrossIndustryDocument:invoice:1p0"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12"
  xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15">
  <rsm:SpecifiedExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>
    <ram:ID>urn:ferd:CrossIndustryDocument:invoice:1p0:basic</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter>
  </rsm:SpecifiedExchangedDocumentContext>
  <rsm:HeaderExchangedDocument><ram:ID>Z-1</ram:ID><ram:TypeCode>380</ram:TypeCode>
    <ram:IssueDateTime><udt:DateTimeString format="102">20130806</udt:DateTimeString></ram:IssueDateTime>
  </rsm:HeaderExchangedDocument>
  <rsm:SpecifiedSupplyChainTradeTransaction>
    <ram:ApplicableSupplyChainTradeAgreement>
      <ram:BuyerOrderReferencedDocument><ram:ID>B-7</ram:ID></ram:BuyerOrderReferencedDocument>
    </ram:ApplicableSupplyChainTradeAgreement>
    <ram:ApplicableSupplyChainTradeDelivery>
      <ram:DeliveryNoteReferencedDocument><ram:ID>L-9</ram:ID></ram:DeliveryNoteReferencedDocument>
    </ram:ApplicableSupplyChainTradeDelivery>
    <ram:ApplicableSupplyChainTradeSettlement>
      <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
      <ram:ApplicableTradeTax><ram:CalculatedAmount>1.90</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode>
        <ram:BasisAmount>10.00</ram:BasisAmount><ram:CategoryCode>S</ram:CategoryCode><ram:ApplicablePercent>19</ram:ApplicablePercent></ram:ApplicableTradeTax>
      <ram:SpecifiedLogisticsServiceCharge><ram:Description>Fracht</ram:Description>
        <ram:AppliedAmount currencyID="EUR">3.00</ram:AppliedAmount>
        <ram:AppliedTradeTax><ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>S</ram:CategoryCode><ram:ApplicablePercent>19</ram:ApplicablePercent></ram:AppliedTradeTax>
      </ram:SpecifiedLogisticsServiceCharge>
      <ram:SpecifiedTradeSettlementMonetarySummation><ram:GrandTotalAmount currencyID="EUR">11.90</ram:GrandTotalAmount></ram:SpecifiedTradeSettlementMonetarySummation>
    </ram:ApplicableSupplyChainTradeSettlement>
    <ram:IncludedSupplyChainTradeLineItem>
      <ram:AssociatedDocumentLineDocument><ram:LineID>1</ram:LineID></ram:AssociatedDocumentLineDocument>
      <ram:SpecifiedSupplyChainTradeSettlement>
        <ram:ApplicableTradeTax><ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>S</ram:CategoryCode><ram:ApplicablePercent>19</ram:ApplicablePercent></ram:ApplicableTradeTax>
        <ram:SpecifiedTradeSettlementMonetarySummation><ram:LineTotalAmount>10.00</ram:LineTotalAmount></ram:SpecifiedTradeSettlementMonetarySummation>
      </ram:SpecifiedSupplyChainTradeSettlement>
    </ram:IncludedSupplyChainTradeLineItem>
  </rsm:SpecifiedSupplyChainTradeTransaction>
</rsm:CrossIndustryDocument>)");
    const model::Invoice& inv = b.invoice;
    ASSERT_EQ(inv.syntax, Syntax::Zugferd1);
    EXPECT_EQ(inv.number.text, "Z-1");
    EXPECT_EQ(inv.issue_date.iso, "2013-08-06");
    EXPECT_EQ(inv.purchase_order_reference.text, "B-7");
    EXPECT_EQ(inv.despatch_advice_reference.text, "L-9");
    ASSERT_EQ(inv.vat_breakdowns.size(), 1u);
    EXPECT_EQ(inv.vat_breakdowns[0].rate.value, model::Decimal::parse("19"));
    ASSERT_EQ(inv.charges.size(), 1u);
    EXPECT_STREQ(inv.charges[0].amount.term, "BT-99");
    EXPECT_EQ(inv.charges[0].amount.value, model::Decimal::parse("3"));
    EXPECT_EQ(inv.charges[0].reason.text, "Fracht");
    EXPECT_EQ(inv.charges[0].vat_category_code.text, "S");
    EXPECT_EQ(inv.totals.total_with_vat.value, model::Decimal::parse("11.9"));
    ASSERT_EQ(inv.lines.size(), 1u);
    EXPECT_EQ(inv.lines[0].net_amount.value, model::Decimal::parse("10"));
    EXPECT_EQ(inv.lines[0].vat.rate.value, model::Decimal::parse("19"));
}

}  // namespace
