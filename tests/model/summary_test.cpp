#include "model/summary.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "reader/invoice_document.hpp"
#include "reader/xml_parse.hpp"

namespace kolvaro::model {
namespace {

using reader::Element;
using reader::XmlTree;

std::shared_ptr<const XmlTree> parse(const std::string& xml) {
    return reader::safe_parse_xml(xml);
}

// The summary as the window makes it: from the model of the document.
InvoiceSummary summary_of(const std::shared_ptr<const XmlTree>& tree) {
    return extract_summary(build_invoice(tree->root()));
}

// A CII document whose transaction holds `transaction`; `document` goes into ExchangedDocument.
std::string cii(const std::string& document, const std::string& transaction) {
    return "<rsm:CrossIndustryInvoice"
           " xmlns:rsm='urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100'"
           " xmlns:ram='urn:ram' xmlns:udt='urn:udt'>"
           "<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>"
           "<ram:ID>urn:cen.eu:en16931:2017</ram:ID>"
           "</ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
           "<rsm:ExchangedDocument>" +
           document +
           "</rsm:ExchangedDocument>"
           "<rsm:SupplyChainTradeTransaction>" +
           transaction + "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>";
}

std::string dt(const std::string& wrapper, const std::string& value) {
    return "<ram:" + wrapper + "><udt:DateTimeString format='102'>" + value + "</udt:DateTimeString></ram:" + wrapper +
           ">";
}

std::string note(const std::string& id, const std::string& date = "") {
    return "<ram:DeliveryNoteReferencedDocument><ram:IssuerAssignedID>" + id + "</ram:IssuerAssignedID>" +
           (date.empty() ? "" : dt("FormattedIssueDateTime", date)) + "</ram:DeliveryNoteReferencedDocument>";
}

std::string cii_line(const std::string& inner) {
    return "<ram:IncludedSupplyChainTradeLineItem>" + inner + "</ram:IncludedSupplyChainTradeLineItem>";
}

std::string settlement(const std::string& inner) {
    return "<ram:ApplicableHeaderTradeSettlement>" + inner + "</ram:ApplicableHeaderTradeSettlement>";
}

TEST(CiiSummary, ReadsEveryField) {
    const auto tree =
        parse(cii("<ram:ID> RE-2024-17 </ram:ID>" + dt("IssueDateTime", "\n   20240215\n  "),
                  cii_line("<ram:SpecifiedLineTradeDelivery>" + note("LS-1") + note("LS-2") +
                           "</ram:SpecifiedLineTradeDelivery>") +
                      "<ram:ApplicableHeaderTradeAgreement>"
                      "<ram:SellerTradeParty><ram:Name>Muster GmbH</ram:Name></ram:SellerTradeParty>"
                      "<ram:BuyerTradeParty><ram:SpecifiedLegalOrganization><ram:ID>HRB 1</ram:ID>"
                      "<ram:TradingBusinessName>Kunde &amp; Co.</ram:TradingBusinessName>"
                      "</ram:SpecifiedLegalOrganization></ram:BuyerTradeParty>"
                      "</ram:ApplicableHeaderTradeAgreement>"
                      "<ram:ApplicableHeaderTradeDelivery>"
                      "<ram:ShipToTradeParty><ram:Name>Lager Nord</ram:Name><ram:PostalTradeAddress>"
                      "<ram:PostcodeCode>20095</ram:PostcodeCode><ram:LineOne>Lager Nord</ram:LineOne>"
                      "<ram:LineTwo>Tor 3</ram:LineTwo><ram:CityName>Hamburg</ram:CityName>"
                      "<ram:CountryID>DE</ram:CountryID></ram:PostalTradeAddress></ram:ShipToTradeParty>" +
                      note("LS-1") + "</ram:ApplicableHeaderTradeDelivery>" +
                      settlement("<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>"
                                 "<ram:BillingSpecifiedPeriod>" +
                                 dt("StartDateTime", "20240101") + dt("EndDateTime", "20240131") +
                                 "</ram:BillingSpecifiedPeriod><ram:SpecifiedTradePaymentTerms>" +
                                 dt("DueDateDateTime", "20240316") +
                                 "</ram:SpecifiedTradePaymentTerms>"
                                 "<ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
                                 "<ram:LineTotalAmount>100.00</ram:LineTotalAmount>"
                                 "<ram:GrandTotalAmount>119.00</ram:GrandTotalAmount>"
                                 "</ram:SpecifiedTradeSettlementHeaderMonetarySummation>")));
    const InvoiceSummary s = summary_of(tree);
    EXPECT_EQ(s.format_name, "CII-Rechnung");
    EXPECT_EQ(s.invoice_number, "RE-2024-17");
    EXPECT_EQ(s.issue_date, "15.02.2024");
    // The line's notes come first in the document; the header's repeat of LS-1 is dropped.
    EXPECT_EQ(s.delivery_note, "LS-1 · LS-2");
    EXPECT_EQ(s.delivery_date, "01.01.2024 – 31.01.2024");
    EXPECT_EQ(s.due_date, "16.03.2024");
    EXPECT_EQ(s.seller, "Muster GmbH");
    EXPECT_EQ(s.buyer, "Kunde & Co.");
    EXPECT_EQ(s.delivery_address, "Lager Nord · Tor 3 · 20095 Hamburg · DE");
    EXPECT_EQ(s.currency, "EUR");
    EXPECT_EQ(s.grand_total, "119.00");
}

// The header's parties are the invoice's: a line's own (a ship-to party of EXTENDED, or one
// misplaced there) stands earlier in the file and is still not taken.
TEST(CiiSummary, TheHeadersPartiesWinOverALines) {
    const auto tree = parse(cii(
        "<ram:ID>1</ram:ID>", cii_line("<ram:SellerTradeParty><ram:Name>Aus der Zeile</ram:Name></ram:SellerTradeParty>"
                                       "<ram:SpecifiedLineTradeDelivery><ram:ShipToTradeParty><ram:PostalTradeAddress>"
                                       "<ram:CityName>Zeilenort</ram:CityName></ram:PostalTradeAddress>"
                                       "</ram:ShipToTradeParty></ram:SpecifiedLineTradeDelivery>") +
                                  "<ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty><ram:Name>Kopf</ram:Name>"
                                  "</ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>"
                                  "<ram:ApplicableHeaderTradeDelivery><ram:ShipToTradeParty><ram:Name>Kopf</ram:Name>"
                                  "</ram:ShipToTradeParty></ram:ApplicableHeaderTradeDelivery>"));
    const InvoiceSummary s = summary_of(tree);
    EXPECT_EQ(s.seller, "Kopf");
    EXPECT_EQ(s.delivery_address, "Kopf");
}

TEST(CiiSummary, OnlyTheFirstPaymentTermsGiveTheDueDate) {
    const auto tree =
        parse(cii("", settlement("<ram:SpecifiedTradePaymentTerms><ram:Description>30 Tage netto"
                                 "</ram:Description></ram:SpecifiedTradePaymentTerms>"
                                 "<ram:SpecifiedTradePaymentTerms>" +
                                 dt("DueDateDateTime", "20240316") + "</ram:SpecifiedTradePaymentTerms>")));
    EXPECT_EQ(summary_of(tree).due_date, "");
}

struct DeliveryCase {
    const char* name;
    std::string transaction;
    const char* shown;
};

void PrintTo(const DeliveryCase& c, std::ostream* os) {
    *os << c.name;
}

class CiiDeliveryDate : public testing::TestWithParam<DeliveryCase> {};

TEST_P(CiiDeliveryDate, PeriodThenEventThenDeliveryNotes) {
    EXPECT_EQ(summary_of(parse(cii("", GetParam().transaction))).delivery_date, GetParam().shown);
}

std::string period(const std::string& start, const std::string& end) {
    return settlement("<ram:BillingSpecifiedPeriod>" + (start.empty() ? "" : dt("StartDateTime", start)) +
                      (end.empty() ? "" : dt("EndDateTime", end)) + "</ram:BillingSpecifiedPeriod>");
}

std::string event(const std::string& date) {
    return "<ram:ApplicableHeaderTradeDelivery><ram:ActualDeliverySupplyChainEvent>" + dt("OccurrenceDateTime", date) +
           "</ram:ActualDeliverySupplyChainEvent></ram:ApplicableHeaderTradeDelivery>";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CiiDeliveryDate,
    testing::Values(DeliveryCase{"Period", period("20240101", "20240131"), "01.01.2024 – 31.01.2024"},
                    DeliveryCase{"OneDayPeriod", period("20240105", "2024-01-05"), "05.01.2024"},
                    DeliveryCase{"OnlyStart", period("20240105", ""), "05.01.2024"},
                    DeliveryCase{"OnlyEnd", period("", "20240131"), "31.01.2024"},
                    DeliveryCase{"PeriodBeatsEvent", event("20240210") + period("20240101", "20240131"),
                                 "01.01.2024 – 31.01.2024"},
                    DeliveryCase{"EmptyPeriodFallsToEvent", event("20240210") + period("", ""), "10.02.2024"},
                    DeliveryCase{"EventBeatsNotes", note("LS-1", "20240301") + event("20240210"), "10.02.2024"},
                    DeliveryCase{"NoteDatesWithoutRepeats",
                                 cii_line("<ram:SpecifiedLineTradeDelivery>" + note("LS-1", "20240302") +
                                          "</ram:SpecifiedLineTradeDelivery>") +
                                     "<ram:ApplicableHeaderTradeDelivery>" + note("LS-2", "20240301") +
                                     note("LS-3", "2024-03-02") + note("LS-4") + "</ram:ApplicableHeaderTradeDelivery>",
                                 "02.03.2024 · 01.03.2024"},
                    DeliveryCase{"Nothing", settlement(""), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- UBL --------------------------------------------------------------------------------------

std::string ubl(const std::string& body, const std::string& root = "Invoice") {
    return "<" + root + " xmlns='urn:oasis:names:specification:ubl:schema:xsd:" + root +
           "-2' xmlns:cac='urn:cac' xmlns:cbc='urn:cbc'>" + body + "</" + root + ">";
}

std::string ubl_party(const std::string& container, const std::string& inner) {
    return "<cac:" + container + "><cac:Party>" + inner + "</cac:Party></cac:" + container + ">";
}

const std::string BOTH_NAMES =
    "<cac:PartyName><cbc:Name>Handelsname</cbc:Name></cac:PartyName>"
    "<cac:PartyLegalEntity><cbc:RegistrationName>Eingetragen AG</cbc:RegistrationName>"
    "</cac:PartyLegalEntity>";

TEST(UblSummary, ReadsEveryField) {
    const auto tree =
        parse(ubl("<cbc:CustomizationID>urn:cen.eu:en16931:2017</cbc:CustomizationID>"
                  "<cbc:ID>INV-9</cbc:ID><cbc:IssueDate>2024-02-15</cbc:IssueDate>"
                  "<cbc:DueDate> </cbc:DueDate><cbc:PaymentDueDate>2024-03-16</cbc:PaymentDueDate>"
                  "<cbc:DocumentCurrencyCode>CHF</cbc:DocumentCurrencyCode>"
                  "<cac:InvoicePeriod><cbc:StartDate>2024-01-01</cbc:StartDate></cac:InvoicePeriod>"
                  "<cac:DespatchDocumentReference><cbc:ID>DA-1</cbc:ID></cac:DespatchDocumentReference>"
                  "<cac:DespatchDocumentReference><cbc:ID>DA-2</cbc:ID></cac:DespatchDocumentReference>"
                  "<cac:DespatchDocumentReference><cbc:ID>DA-1</cbc:ID></cac:DespatchDocumentReference>" +
                  ubl_party("AccountingSupplierParty", BOTH_NAMES) +
                  ubl_party("AccountingCustomerParty", "<cac:Contact><cbc:Name>Frau Kontakt</cbc:Name></cac:Contact>") +
                  "<cac:Delivery><cac:DeliveryParty>" + BOTH_NAMES +
                  "<cac:PostalAddress><cbc:StreetName>Hauptstr. 1</cbc:StreetName>"
                  "<cbc:AdditionalStreetName>Hinterhaus</cbc:AdditionalStreetName>"
                  "<cbc:BuildingNumber>7</cbc:BuildingNumber>"
                  "<cac:AddressLine><cbc:Line>3. Stock</cbc:Line></cac:AddressLine>"
                  "<cac:AddressLine><cbc:Line>Raum 12</cbc:Line></cac:AddressLine>"
                  "<cbc:CityName>Bern</cbc:CityName><cbc:PostalZone>3000</cbc:PostalZone>"
                  "<cac:Country><cbc:Name>Schweiz</cbc:Name></cac:Country></cac:PostalAddress>"
                  "</cac:DeliveryParty></cac:Delivery>"
                  "<cac:LegalMonetaryTotal><cbc:LineExtensionAmount>1</cbc:LineExtensionAmount>"
                  "<cbc:TaxInclusiveAmount currencyID='CHF'>1.19</cbc:TaxInclusiveAmount>"
                  "</cac:LegalMonetaryTotal>"));
    const InvoiceSummary s = summary_of(tree);
    EXPECT_EQ(s.format_name, "UBL-Rechnung");
    EXPECT_EQ(s.invoice_number, "INV-9");
    EXPECT_EQ(s.issue_date, "15.02.2024");
    EXPECT_EQ(s.delivery_note, "DA-1 · DA-2");
    EXPECT_EQ(s.delivery_date, "01.01.2024");
    EXPECT_EQ(s.due_date, "16.03.2024");
    // The legal name wins for a business party, the trading name for the delivery party.
    EXPECT_EQ(s.seller, "Eingetragen AG");
    EXPECT_EQ(s.buyer, "Frau Kontakt");
    EXPECT_EQ(s.delivery_address,
              "Handelsname · Hauptstr. 1 · Hinterhaus · 3. Stock · Raum 12 · "
              "3000 Bern · Schweiz");
    EXPECT_EQ(s.currency, "CHF");
    EXPECT_EQ(s.grand_total, "1.19");
}

TEST(UblSummary, CreditNoteTakesOnlyTheRootsDueDate) {
    const auto tree =
        parse(ubl("<cbc:ID>GS-1</cbc:ID><cac:PaymentMeans>"
                  "<cbc:PaymentDueDate>2024-03-16</cbc:PaymentDueDate>"
                  "</cac:PaymentMeans>",
                  "CreditNote"));
    const InvoiceSummary s = summary_of(tree);
    EXPECT_EQ(s.format_name, "UBL-Gutschrift");
    EXPECT_EQ(s.invoice_number, "GS-1");
    EXPECT_EQ(s.due_date, "");
}

TEST(UblSummary, RulesApplyOutsideAUblNamespace) {
    const auto tree = parse("<Invoice><ID>7</ID></Invoice>");
    const InvoiceSummary s = summary_of(tree);
    EXPECT_EQ(s.format_name, "XML-Dokument (Invoice)");
    EXPECT_EQ(s.invoice_number, "7");
}

class UblDeliveryDate : public testing::TestWithParam<DeliveryCase> {};

TEST_P(UblDeliveryDate, ActualDateThenPeriodThenInvoicePeriod) {
    EXPECT_EQ(summary_of(parse(ubl(GetParam().transaction))).delivery_date, GetParam().shown);
}

std::string ubl_period(const std::string& name, const std::string& start, const std::string& end) {
    return "<cac:" + name + "><cbc:StartDate>" + start + "</cbc:StartDate><cbc:EndDate>" + end +
           "</cbc:EndDate></cac:" + name + ">";
}

const std::string INVOICE_PERIOD = ubl_period("InvoicePeriod", "2024-01-01", "2024-01-31");

INSTANTIATE_TEST_SUITE_P(
    Table, UblDeliveryDate,
    testing::Values(
        DeliveryCase{"ActualDateBeatsPeriod",
                     INVOICE_PERIOD +
                         "<cac:Delivery><cbc:ActualDeliveryDate>2024-02-03"
                         "</cbc:ActualDeliveryDate>" +
                         ubl_period("RequestedDeliveryPeriod", "2024-02-01", "2024-02-05") + "</cac:Delivery>",
                     "03.02.2024"},
        DeliveryCase{"RequestedPeriod",
                     INVOICE_PERIOD + "<cac:Delivery>" +
                         ubl_period("RequestedDeliveryPeriod", "2024-02-01", "2024-02-05") +
                         ubl_period("DeliveryPeriod", "2024-03-01", "2024-03-05") + "</cac:Delivery>",
                     "01.02.2024 – 05.02.2024"},
        DeliveryCase{"DeliveryPeriod",
                     "<cac:Delivery>" + ubl_period("DeliveryPeriod", "2024-03-01", "2024-03-01") + "</cac:Delivery>",
                     "01.03.2024"},
        // An empty requested period hides the delivery period; the invoice period stands in.
        DeliveryCase{"EmptyRequestedPeriodHidesDeliveryPeriod",
                     INVOICE_PERIOD + "<cac:Delivery><cac:RequestedDeliveryPeriod/>" +
                         ubl_period("DeliveryPeriod", "2024-03-01", "2024-03-05") + "</cac:Delivery>",
                     "01.01.2024 – 31.01.2024"},
        // Delivery is the root's own child; a line's delivery does not count.
        DeliveryCase{"LineDeliveryIgnored",
                     INVOICE_PERIOD + "<cac:InvoiceLine><cac:Delivery><cbc:ActualDeliveryDate>"
                                      "2024-02-03</cbc:ActualDeliveryDate></cac:Delivery>"
                                      "</cac:InvoiceLine>",
                     "01.01.2024 – 31.01.2024"},
        DeliveryCase{"InvoicePeriodEndOnly",
                     "<cac:InvoicePeriod><cbc:EndDate>2024-01-31</cbc:EndDate></cac:InvoicePeriod>", "31.01.2024"},
        DeliveryCase{"Nothing", "<cbc:ID>1</cbc:ID>", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
    const char* name;
    std::string delivery;
    const char* shown;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

class UblDeliveryAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(UblDeliveryAddress, PartyAddressThenLocationThenDeliveryAddress) {
    const auto tree = parse(ubl("<cac:Delivery>" + GetParam().delivery + "</cac:Delivery>"));
    EXPECT_EQ(summary_of(tree).delivery_address, GetParam().shown);
}

const std::string LOCATION =
    "<cac:DeliveryLocation><cbc:ID schemeID='0088'>4000001000005</cbc:ID><cac:Address>"
    "<cbc:StreetName>Lagerweg 2</cbc:StreetName><cbc:PostalZone>12345</cbc:PostalZone>"
    "<cac:Country><cbc:IdentificationCode>DE</cbc:IdentificationCode><cbc:Name>Deutschland"
    "</cbc:Name></cac:Country></cac:Address></cac:DeliveryLocation>";

INSTANTIATE_TEST_SUITE_P(
    Table, UblDeliveryAddress,
    testing::Values(AddressCase{"LocationAddressAndId", LOCATION, "4000001000005 · Lagerweg 2 · 12345 · DE"},
                    AddressCase{"LegalNameWhenNoTradingName",
                                "<cac:DeliveryParty><cac:PartyLegalEntity><cbc:RegistrationName>Nur AG"
                                "</cbc:RegistrationName></cac:PartyLegalEntity></cac:DeliveryParty>" +
                                    LOCATION,
                                "Nur AG · Lagerweg 2 · 12345 · DE"},
                    AddressCase{"PartyAddressBeatsLocation",
                                LOCATION + "<cac:DeliveryParty><cac:PostalAddress><cbc:CityName>Köln"
                                           "</cbc:CityName></cac:PostalAddress></cac:DeliveryParty>",
                                "4000001000005 · Köln"},
                    AddressCase{"DeliveryAddressLast",
                                "<cac:DeliveryAddress><cbc:CityName>Ulm</cbc:CityName></cac:DeliveryAddress>", "Ulm"},
                    AddressCase{"Nothing", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- shared -----------------------------------------------------------------------------------

TEST(Summary, OtherRootFillsOnlyTheFormat) {
    const auto tree = parse(
        "<Order xmlns='urn:x'><ID>1</ID><IssueDate>2024-01-01</IssueDate>"
        "<ExchangedDocument><ID>2</ID></ExchangedDocument></Order>");
    const InvoiceSummary s = summary_of(tree);
    EXPECT_EQ(s.format_name, "XML-Dokument (Order)");
    for (const auto* field : {&s.invoice_number, &s.issue_date, &s.delivery_note, &s.delivery_date, &s.due_date,
                              &s.seller, &s.buyer, &s.delivery_address, &s.currency, &s.grand_total})
        EXPECT_EQ(*field, "");
}

TEST(Summary, DefaultFormatNameAndAbsentParties) {
    EXPECT_EQ(InvoiceSummary().format_name, "Unbekanntes XML-Rechnungsformat");
    const InvoiceSummary none = extract_summary(build_invoice(Element()));
    EXPECT_EQ(none.format_name, reader::detect_format(Element()));
    EXPECT_EQ(none.seller, "");
    EXPECT_EQ(none.delivery_address, "");
}

TEST(FormatPostalAddress, TrimsDropsBlanksAndRepeats) {
    EXPECT_EQ(format_postal_address(" Firma ", {"Firma", " ", "Weg 1", "Weg 1"}, " 12345 ", " Ort ", "DE"),
              "Firma · Weg 1 · 12345 Ort · DE");
    EXPECT_EQ(format_postal_address("", {}, "", "Ort", ""), "Ort");
    EXPECT_EQ(format_postal_address("", {}, "12345", "", ""), "12345");
    EXPECT_EQ(format_postal_address(" ", {"", "\n"}, "", "", " "), "");
}

}  // namespace
}  // namespace kolvaro::model
