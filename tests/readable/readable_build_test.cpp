// The structure of the readable document from small invoices: what goes where, the business
// term of each value, nesting of sub-lines, and that nothing empty is shown.

#include "readable/readable_invoice.hpp"
#include "reader/xml_parse.hpp"
#include "text/long_numbers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>

using namespace kolvaro;
using namespace kolvaro::readable;

namespace {

constexpr const char* UBL_HEAD =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">)";

ReadableInvoice readable_of(const std::string& xml) {
    const auto tree = reader::safe_parse_xml(xml);
    return readable_invoice_of(tree->root());  // owns its texts: the tree may go
}

const Section* section(const ReadableInvoice& invoice, const std::string& title) {
    for (const auto& s : invoice.sections)
        if (s.title == title) return &s;
    return nullptr;
}

const Field* field(const ReadableInvoice& invoice, const std::string& label) {
    for (const auto& s : invoice.sections)
        for (const auto& part : s.parts)
            if (const auto* row = std::get_if<BlockRow>(&part))
                for (const auto& block : row->blocks)
                    for (const auto& f : block.fields)
                        if (f.label == label) return &f;
    return nullptr;
}

const Table* table(const Section& s, std::size_t index = 0) {
    std::size_t seen = 0;
    for (const auto& part : s.parts)
        if (const auto* t = std::get_if<Table>(&part))
            if (seen++ == index) return t;
    return nullptr;
}

const std::string LINE = R"(
  <cac:InvoiceLine>
    <cbc:ID>1</cbc:ID>
    <cbc:InvoicedQuantity unitCode="HUR">2.5000</cbc:InvoicedQuantity>
    <cbc:LineExtensionAmount currencyID="EUR">1250.00</cbc:LineExtensionAmount>
    <cac:InvoicePeriod><cbc:StartDate>2024-03-01</cbc:StartDate><cbc:EndDate>2024-03-31</cbc:EndDate></cac:InvoicePeriod>
    <cac:OrderLineReference><cbc:LineID>B-17</cbc:LineID></cac:OrderLineReference>
    <cac:Item>
      <cbc:Name>Beratung</cbc:Name>
      <cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19.00</cbc:Percent>
        <cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory>
      <cac:AdditionalItemProperty><cbc:Name>Farbe</cbc:Name><cbc:Value>blau</cbc:Value></cac:AdditionalItemProperty>
    </cac:Item>
    <cac:Price><cbc:PriceAmount currencyID="EUR">500.0000</cbc:PriceAmount></cac:Price>
    <cac:SubInvoiceLine>
      <cbc:ID>1.1</cbc:ID>
      <cbc:InvoicedQuantity unitCode="C62">1</cbc:InvoicedQuantity>
      <cbc:LineExtensionAmount currencyID="EUR">0</cbc:LineExtensionAmount>
      <cac:Item><cbc:Name>Anfahrt</cbc:Name></cac:Item>
      <cac:Price><cbc:PriceAmount currencyID="EUR">0</cbc:PriceAmount></cac:Price>
    </cac:SubInvoiceLine>
  </cac:InvoiceLine>)";

const std::string INVOICE = std::string(UBL_HEAD) + R"(
  <cbc:ID>RE-2024-001</cbc:ID>
  <cbc:IssueDate>2024-04-02</cbc:IssueDate>
  <cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>
  <cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
  <cbc:BuyerReference>04011000-12345-34</cbc:BuyerReference>
  <cac:OrderReference><cbc:ID>PO-77</cbc:ID></cac:OrderReference>
  <cac:AccountingSupplierParty><cac:Party>
    <cbc:EndpointID schemeID="EM">rechnung@muster.example</cbc:EndpointID>
    <cac:PostalAddress><cbc:StreetName>Hauptstraße 1</cbc:StreetName><cbc:CityName>Köln</cbc:CityName>
      <cbc:PostalZone>50667</cbc:PostalZone><cac:Country><cbc:IdentificationCode>DE</cbc:IdentificationCode></cac:Country></cac:PostalAddress>
    <cac:PartyLegalEntity><cbc:RegistrationName>Muster GmbH</cbc:RegistrationName></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty><cac:Party>
    <cbc:EndpointID schemeID="0204">991-01234-56</cbc:EndpointID>
    <cac:PartyLegalEntity><cbc:RegistrationName>Stadt Beispiel</cbc:RegistrationName></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingCustomerParty>
  <cac:TaxTotal><cbc:TaxAmount currencyID="EUR">237.50</cbc:TaxAmount>
    <cac:TaxSubtotal><cbc:TaxableAmount currencyID="EUR">1250.00</cbc:TaxableAmount>
      <cbc:TaxAmount currencyID="EUR">237.50</cbc:TaxAmount>
      <cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory>
    </cac:TaxSubtotal></cac:TaxTotal>
  <cac:LegalMonetaryTotal>
    <cbc:LineExtensionAmount currencyID="EUR">1250.00</cbc:LineExtensionAmount>
    <cbc:TaxExclusiveAmount currencyID="EUR">1250.00</cbc:TaxExclusiveAmount>
    <cbc:TaxInclusiveAmount currencyID="EUR">1487.50</cbc:TaxInclusiveAmount>
    <cbc:PayableAmount currencyID="EUR">1487.50</cbc:PayableAmount>
  </cac:LegalMonetaryTotal>)" +
                            LINE + "\n</Invoice>";

TEST(ReadableBuild, OverviewHoldsTheInvoiceDataWithTheirTerms) {
    const ReadableInvoice invoice = readable_of(INVOICE);
    EXPECT_EQ(invoice.title, "Rechnung");
    EXPECT_EQ(document_heading(invoice), "Rechnung Nr. RE-2024-001");
    EXPECT_EQ(running_header(invoice), "Muster GmbH · Rechnung Nr. RE-2024-001");
    struct Expected {
        const char* label;
        const char* text;
        const char* term;
    };
    for (const Expected& e :
         {Expected{"Rechnungsnummer", "RE-2024-001", "BT-1"}, Expected{"Rechnungsdatum", "02.04.2024", "BT-2"},
          Expected{"Rechnungsart", "380 – Rechnung", "BT-3"},
          Expected{"Leitweg-ID / Käuferreferenz", "04011000-12345-34", "BT-10"},
          Expected{"Bestellnummer", "PO-77", "BT-13"}}) {
        SCOPED_TRACE(e.label);
        const Field* f = field(invoice, e.label);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->value.text, e.text);
        EXPECT_EQ(f->value.term, e.term);
    }
    // The electronic addresses with their schemes, as the official visualization shows them.
    const std::string text = plain_text(invoice);
    EXPECT_NE(text.find("Elektronische Adresse: rechnung@muster.example\nSchema der elektronischen Adresse: EM – "
                        "E-Mail\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Elektronische Adresse: 991-01234-56\nSchema der elektronischen Adresse: 0204 – Leitweg-ID\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(field(invoice, "Schema der elektronischen Adresse")->value.term, "BT-49-1");
    EXPECT_NE(text.find("Muster GmbH\nHauptstraße 1\n50667 Köln\nDeutschland\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Gesamtbetrag mit Umsatzsteuer\t1.487,50 EUR"), std::string::npos) << text;
    EXPECT_NE(text.find("S – Regelsteuersatz\t19 %\t1.250,00 EUR\t237,50 EUR"), std::string::npos) << text;
    const Table* totals = table(*section(invoice, "Übersicht"));
    ASSERT_NE(totals, nullptr);
    EXPECT_EQ(totals->rows.back().cells[1].term, "BT-115");
    EXPECT_TRUE(totals->rows.back().emphasis);
}

TEST(ReadableBuild, LinesWithDetailsAndNestedSubLines) {
    const ReadableInvoice invoice = readable_of(INVOICE);
    const Section* positions = section(invoice, "Positionen");
    ASSERT_NE(positions, nullptr);
    const Table* lines = table(*positions);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->rows.size(), 2u);
    const Row& line = lines->rows[0];
    std::vector<std::string> cells;
    for (const auto& cell : line.cells) cells.push_back(cell.text);
    EXPECT_EQ(cells,
              (std::vector<std::string>{"1", "Beratung", "2,5000", "Stunde", "500,0000 EUR", "19 %", "1.250,00 EUR"}));
    EXPECT_EQ(line.cells[2].term, "BT-129");
    EXPECT_EQ(line.level, 0);
    std::vector<std::string> details;
    for (const auto& f : line.details) details.push_back(f.label + ": " + f.value.text + " [" + f.value.term + "]");
    EXPECT_EQ(details, (std::vector<std::string>{"Zeitraum: 01.03.2024 – 31.03.2024 [BG-26]",
                                                 "Bestellposition: B-17 [BT-132]", "Farbe: blau [BT-161]"}));
    EXPECT_EQ(lines->rows[1].cells[1].text, "Anfahrt");
    EXPECT_EQ(lines->rows[1].level, 1);
}

TEST(ReadableBuild, EmptySectionsAreLeftOut) {
    const ReadableInvoice invoice = readable_of(std::string(UBL_HEAD) + "<cbc:ID>7</cbc:ID></Invoice>");
    ASSERT_EQ(invoice.sections.size(), 1u);
    EXPECT_EQ(invoice.sections[0].title, "Übersicht");
    EXPECT_EQ(plain_text(invoice), "Rechnung Nr. 7\n\nÜbersicht\n\nRechnungsdaten\nRechnungsnummer: 7\n\n");
}

TEST(ReadableBuild, CreditNoteAndAttachments) {
    const std::string credit_note = R"(<?xml version="1.0"?>
<CreditNote xmlns="urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:ID>GS-1</cbc:ID><cbc:CreditNoteTypeCode>381</cbc:CreditNoteTypeCode>
  <cac:AdditionalDocumentReference><cbc:ID>Anlage-1</cbc:ID><cbc:DocumentDescription>Stundenzettel</cbc:DocumentDescription>
    <cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode="application/pdf" filename="zettel.pdf">JVBERi0=</cbc:EmbeddedDocumentBinaryObject></cac:Attachment>
  </cac:AdditionalDocumentReference>
</CreditNote>)";
    const ReadableInvoice invoice = readable_of(credit_note);
    EXPECT_EQ(invoice.title, "Gutschrift");
    ASSERT_FALSE(invoice.sections.empty());
    EXPECT_EQ(invoice.sections.back().title, "Anlagen");  // the attachments come last
    const Table* documents = table(invoice.sections.back());
    ASSERT_NE(documents, nullptr);
    ASSERT_EQ(documents->rows.size(), 1u);
    // The column of external references is left out: no attachment has one.
    ASSERT_EQ(documents->columns.size(), 3u);
    EXPECT_EQ(documents->rows[0].cells[0].text, "Anlage-1");
    EXPECT_EQ(documents->rows[0].cells[2].text, "zettel.pdf (application/pdf)");
    EXPECT_EQ(documents->rows[0].cells[2].term, "BT-125");
}

const PaymentBox* payment_box(const ReadableInvoice& invoice) {
    for (const auto& part : invoice.sections.front().parts)
        if (const auto* box = std::get_if<PaymentBox>(&part)) return box;
    return nullptr;
}

std::string with_payment(const std::string& currency, const std::string& means) {
    std::string xml = INVOICE;
    const std::string payment = "<cac:PaymentMeans>" + means + "</cac:PaymentMeans>";
    xml.replace(xml.find("<cac:TaxTotal>"), 0, payment);
    for (std::size_t at = 0; (at = xml.find("\"EUR\"", at)) != std::string::npos; at += currency.size() + 2)
        xml.replace(at, 5, "\"" + currency + "\"");
    xml.replace(xml.find(">EUR<"), 5, ">" + currency + "<");
    return xml;
}

const std::string CREDIT_TRANSFER = R"(<cbc:PaymentMeansCode>58</cbc:PaymentMeansCode>
    <cbc:PaymentID>RE-2024-001</cbc:PaymentID>
    <cac:PayeeFinancialAccount><cbc:ID>DE02120300000000202051</cbc:ID><cbc:Name>Muster GmbH</cbc:Name>
      <cac:FinancialInstitutionBranch><cbc:ID>BYLADEM1001</cbc:ID></cac:FinancialInstitutionBranch>
    </cac:PayeeFinancialAccount>)";

TEST(ReadableBuild, PaymentBoxWithIbanToCopyAndTheQrCode) {
    const ReadableInvoice invoice = readable_of(with_payment("EUR", CREDIT_TRANSFER));
    const PaymentBox* box = payment_box(invoice);
    ASSERT_NE(box, nullptr);
    std::vector<std::string> fields;
    for (const auto& f : box->block.fields) fields.push_back(f.label + ": " + f.value.text + " [" + f.value.term + "]");
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "Zu zahlender Betrag: 1.487,50 EUR [BT-115]", "Zahlungsempfänger: Muster GmbH [BT-27]",
                          "Zahlungsart: 58 – SEPA-Überweisung [BT-81]", "Kontoinhaber: Muster GmbH [BT-85]",
                          "IBAN: DE02 1203 0000 0000 2020 51 [BT-84]", "BIC: BYLADEM1001 [BT-86]",
                          "Verwendungszweck: RE-2024-001 [BT-83]"}));
    EXPECT_TRUE(box->block.fields.front().emphasis);
    EXPECT_EQ(box->block.fields[4].copy_text, "DE02120300000000202051");  // copied without blanks
    ASSERT_EQ(box->codes.size(), 1u);
    ASSERT_GT(box->codes[0].size, 20);
    EXPECT_EQ(box->codes[0].modules.size(), static_cast<std::size_t>(box->codes[0].size * box->codes[0].size));
    EXPECT_FALSE(box->codes[0].caption.empty());
}

TEST(ReadableBuild, NoQrCodeOutsideEuroCreditTransfers) {
    // Another currency: the box, but no code a banking app would take as euros.
    const ReadableInvoice francs = readable_of(with_payment("CHF", CREDIT_TRANSFER));
    ASSERT_NE(payment_box(francs), nullptr);
    EXPECT_TRUE(payment_box(francs)->codes.empty());
    EXPECT_EQ(payment_box(francs)->block.fields.front().value.text, "1.487,50 CHF");

    // A direct debit: mandate and creditor, nothing to transfer.
    const ReadableInvoice debit = readable_of(with_payment("EUR", R"(<cbc:PaymentMeansCode>59</cbc:PaymentMeansCode>
    <cac:PaymentMandate><cbc:ID>MANDAT-9</cbc:ID>
      <cac:PayerFinancialAccount><cbc:ID>DE75512108001245126199</cbc:ID></cac:PayerFinancialAccount></cac:PaymentMandate>)"));
    const PaymentBox* box = payment_box(debit);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->codes.empty());
    const std::string text = plain_text(debit);
    EXPECT_NE(text.find("Mandatsreferenz: MANDAT-9"), std::string::npos) << text;
    EXPECT_NE(text.find("Belastetes Konto: DE75 5121 0800 1245 1261 99"), std::string::npos) << text;
}

}  // namespace

namespace {

std::size_t longest_digit_run(const std::string& text) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (char c : text) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

// An amount of a hundred thousand digits is shown by its first few dozen, here and so in print.
TEST(ReadableBuild, AHugeNumberIsShownShortened) {
    std::string xml = INVOICE;
    const std::string total = "<cbc:PayableAmount currencyID=\"EUR\">1487.50</cbc:PayableAmount>";
    const auto at = xml.find(total);
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, total.size(),
                "<cbc:PayableAmount currencyID=\"EUR\">" + std::string(100'000, '7') + ".50</cbc:PayableAmount>");
    const std::string text = plain_text(readable_of(xml));
    EXPECT_LT(text.size(), 20'000u);
    EXPECT_LE(longest_digit_run(text), text::MAX_SHOWN_DIGITS);
    EXPECT_NE(text.find("Zu zahlender Betrag\t7.777.777.777.777.777.777.777.777.777.777.7…,50 EUR"), std::string::npos)
        << text.substr(0, 3'000);
}

// On a credit note the amount due is money the buyer gets back: the totals must not ask to pay it.
TEST(ReadableBuild, TheTotalsNameACreditNotesAmountAsCredited) {
    const std::string invoice_text = plain_text(readable_of(INVOICE));
    EXPECT_NE(invoice_text.find("Zu zahlender Betrag\t1.487,50 EUR"), std::string::npos);
    EXPECT_EQ(invoice_text.find("Gutgeschriebener Betrag"), std::string::npos);

    std::string credit_note = INVOICE;
    const std::string code = "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>";
    credit_note.replace(credit_note.find(code), code.size(), "<cbc:InvoiceTypeCode>381</cbc:InvoiceTypeCode>");
    const std::string text = plain_text(readable_of(credit_note));
    EXPECT_NE(text.find("Gutgeschriebener Betrag\t1.487,50 EUR"), std::string::npos) << text.substr(0, 3'000);
    EXPECT_EQ(text.find("Zu zahlender Betrag"), std::string::npos);
}
