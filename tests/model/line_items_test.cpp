#include "model/summary.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "reader/xml_parse.hpp"

namespace kolvaro::model {

// Readable failures: the fields in column order.
void PrintTo(const LineItem& i, std::ostream* os) {
    *os << '[' << i.position << '|' << i.item_id << '|' << i.name << '|' << i.description << '|' << i.quantity << '|'
        << i.unit << '|' << i.unit_price << '|' << i.price_basis << '|' << i.tax_rate << '|' << i.line_total << '|'
        << i.delivery_note << '|' << i.order_line << ']';
}

bool operator==(const LineItem& a, const LineItem& b) {
    return a.position == b.position && a.item_id == b.item_id && a.name == b.name && a.description == b.description &&
           a.quantity == b.quantity && a.unit == b.unit && a.unit_price == b.unit_price &&
           a.price_basis == b.price_basis && a.tax_rate == b.tax_rate && a.line_total == b.line_total &&
           a.delivery_note == b.delivery_note && a.order_line == b.order_line;
}

namespace {

using reader::Element;

std::shared_ptr<const reader::XmlTree> parse(const std::string& xml) {
    return reader::safe_parse_xml(xml);
}

// A line with only the first four columns filled.
LineItem head(const char* position, const char* item_id = "", const char* name = "", const char* description = "") {
    LineItem item;
    item.position = position;
    item.item_id = item_id;
    item.name = name;
    item.description = description;
    return item;
}

std::string cii(const std::string& lines) {
    return "<rsm:CrossIndustryInvoice"
           " xmlns:rsm='urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100'"
           " xmlns:ram='urn:ram'><rsm:SupplyChainTradeTransaction>" +
           lines +
           "<ram:ApplicableHeaderTradeSettlement><ram:ApplicableTradeTax>"
           "<ram:RateApplicablePercent>99</ram:RateApplicablePercent></ram:ApplicableTradeTax>"
           "</ram:ApplicableHeaderTradeSettlement>"
           "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>";
}

std::string cii_line(const std::string& inner) {
    return "<ram:IncludedSupplyChainTradeLineItem>" + inner + "</ram:IncludedSupplyChainTradeLineItem>";
}

std::string line_id(const std::string& id) {
    return "<ram:AssociatedDocumentLineDocument><ram:LineID>" + id +
           "</ram:LineID></ram:AssociatedDocumentLineDocument>";
}

TEST(CiiLineItems, ReadsEveryField) {
    const auto tree =
        parse(cii(cii_line(line_id(" 10 ") +
                           "<ram:SpecifiedTradeProduct><ram:GlobalID schemeID='0160'>4012345000009</ram:GlobalID>"
                           "<ram:SellerAssignedID>ART-1</ram:SellerAssignedID><ram:Name> Schraube M6 </ram:Name>"
                           "<ram:Description>verzinkt</ram:Description></ram:SpecifiedTradeProduct>"
                           "<ram:SpecifiedLineTradeAgreement>"
                           "<ram:BuyerOrderReferencedDocument><ram:LineID> 4 </ram:LineID>"
                           "</ram:BuyerOrderReferencedDocument>"
                           "<ram:GrossPriceProductTradePrice><ram:ChargeAmount>9.99</ram:ChargeAmount>"
                           "<ram:BasisQuantity>5</ram:BasisQuantity></ram:GrossPriceProductTradePrice>"
                           "<ram:NetPriceProductTradePrice><ram:ChargeAmount>0.12</ram:ChargeAmount>"
                           "<ram:BasisQuantity unitCode='H87'>100</ram:BasisQuantity>"
                           "</ram:NetPriceProductTradePrice></ram:SpecifiedLineTradeAgreement>"
                           "<ram:SpecifiedLineTradeDelivery><ram:BilledQuantity unitCode=' H87 '>250"
                           "</ram:BilledQuantity><ram:DeliveryNoteReferencedDocument><ram:IssuerAssignedID>LS-7"
                           "</ram:IssuerAssignedID></ram:DeliveryNoteReferencedDocument>"
                           "</ram:SpecifiedLineTradeDelivery>"
                           "<ram:SpecifiedLineTradeSettlement><ram:ApplicableTradeTax><ram:TypeCode>VAT"
                           "</ram:TypeCode><ram:RateApplicablePercent>19.00</ram:RateApplicablePercent>"
                           "</ram:ApplicableTradeTax><ram:SpecifiedTradeSettlementLineMonetarySummation>"
                           "<ram:LineTotalAmount>30.00</ram:LineTotalAmount>"
                           "</ram:SpecifiedTradeSettlementLineMonetarySummation>"
                           "</ram:SpecifiedLineTradeSettlement>")));
    const auto items = extract_line_items(tree->root());
    ASSERT_EQ(items.size(), 1u);
    // Net price only; the quantity's unit code stays untrimmed, as written.
    EXPECT_EQ(items[0], (LineItem{"10", "ART-1", "Schraube M6", "verzinkt", "250", " H87 ", "0.12", "100", "19.00",
                                  "30.00", "LS-7", "4"}));
}

TEST(CiiLineItems, RunningNumbersAndFallbacks) {
    const auto product = [](const std::string& inner) {
        return "<ram:SpecifiedTradeProduct>" + inner + "</ram:SpecifiedTradeProduct>";
    };
    const auto tree =
        parse(cii(cii_line(line_id("10") + product("<ram:Description>Nur Beschreibung</ram:Description>")) +
                  cii_line(line_id(" ") + product("<ram:GlobalID>GTIN</ram:GlobalID>"
                                                  "<ram:BuyerAssignedID>KD-1</ram:BuyerAssignedID>")) +
                  cii_line(line_id("30") + product("<ram:GlobalID>GTIN</ram:GlobalID>")) + cii_line("")));
    const auto items = extract_line_items(tree->root());
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], head("10", "", "Nur Beschreibung", "Nur Beschreibung"));
    EXPECT_EQ(items[1], head("2", "KD-1"));
    EXPECT_EQ(items[2], head("30", "GTIN"));
    EXPECT_EQ(items[3], head("4"));
}

TEST(CiiLineItems, NestedLineFollowsItsParent) {
    const auto tree = parse(cii(cii_line(line_id("A") + cii_line(line_id("A.1"))) + cii_line(line_id("B"))));
    const auto items = extract_line_items(tree->root());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].position, "A");
    EXPECT_EQ(items[1].position, "A.1");
    EXPECT_EQ(items[2].position, "B");
}

std::string ubl(const std::string& body, const std::string& root = "Invoice") {
    return "<" + root + " xmlns='urn:oasis:names:specification:ubl:schema:xsd:" + root +
           "-2' xmlns:cac='urn:cac' xmlns:cbc='urn:cbc'><cbc:ID>R-1</cbc:ID>" + body + "</" + root + ">";
}

std::string ubl_line(const std::string& element, const std::string& inner) {
    return "<cac:" + element + ">" + inner + "</cac:" + element + ">";
}

const std::string FULL_UBL_LINE =
    "<cbc:ID>1</cbc:ID><cbc:Note>Hinweis</cbc:Note>"
    "<QUANTITY unitCode=' C62 '>3</QUANTITY>"
    "<cbc:LineExtensionAmount currencyID='EUR'>30.00</cbc:LineExtensionAmount>"
    "<cac:OrderLineReference><cbc:LineID>2</cbc:LineID></cac:OrderLineReference>"
    "<cac:Item><cbc:Description>Blau</cbc:Description><cbc:Name>Mappe</cbc:Name>"
    "<cac:BuyersItemIdentification><cbc:ID>KD-9</cbc:ID></cac:BuyersItemIdentification>"
    "<cac:SellersItemIdentification><cbc:ID>M-1</cbc:ID></cac:SellersItemIdentification>"
    "<cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent>"
    "</cac:ClassifiedTaxCategory></cac:Item>"
    "<cac:Price><cbc:PriceAmount currencyID='EUR'>10.00</cbc:PriceAmount>"
    "<cbc:BaseQuantity unitCode='C62'>1</cbc:BaseQuantity></cac:Price>";

std::string with_quantity(const std::string& name) {
    std::string line = FULL_UBL_LINE;
    for (auto at = line.find("QUANTITY"); at != std::string::npos; at = line.find("QUANTITY"))
        line.replace(at, 8, "cbc:" + name);
    return line;
}

const LineItem FULL_UBL_ITEM{"1", "M-1", "Mappe", "Blau", "3", "C62", "10.00", "1", "19", "30.00", "", "2"};

TEST(UblLineItems, InvoiceReadsEveryField) {
    const auto tree = parse(ubl(ubl_line("InvoiceLine", with_quantity("InvoicedQuantity"))));
    const auto items = extract_line_items(tree->root());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], FULL_UBL_ITEM);  // unit trimmed, no delivery note
}

TEST(UblLineItems, CreditNoteTakesCreditNoteLinesAndCreditedQuantities) {
    const auto tree = parse(ubl(ubl_line("InvoiceLine", with_quantity("InvoicedQuantity")) +
                                    ubl_line("CreditNoteLine", with_quantity("CreditedQuantity")),
                                "CreditNote"));
    const auto items = extract_line_items(tree->root());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], FULL_UBL_ITEM);
}

TEST(UblLineItems, InvoiceLineWithCreditedQuantityHasNoQuantity) {
    const auto tree = parse(ubl(ubl_line("InvoiceLine", with_quantity("CreditedQuantity"))));
    const auto items = extract_line_items(tree->root());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].quantity, "");
    EXPECT_EQ(items[0].unit, "");
    EXPECT_EQ(items[0].unit_price, "10.00");
}

TEST(UblLineItems, RunningNumbersUnitFallbackAndOnlyDirectLines) {
    const auto tree =
        parse(ubl(ubl_line("InvoiceLine",
                           "<cbc:ID>A</cbc:ID>"
                           "<cbc:InvoicedQuantity unitCodeListID='UNECERec20'>1"
                           "</cbc:InvoicedQuantity>" +
                               ubl_line("SubInvoiceLine", ubl_line("InvoiceLine", "<cbc:ID>A.1</cbc:ID>"))) +
                  ubl_line("InvoiceLine", "<cbc:ID>B</cbc:ID>") +
                  ubl_line("InvoiceLine",
                           "<cac:Item><cbc:Description>Ohne Nummer</cbc:Description>"
                           "</cac:Item>")));
    const auto items = extract_line_items(tree->root());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].position, "A");
    EXPECT_EQ(items[0].unit, "UNECERec20");
    EXPECT_EQ(items[1].position, "B");
    EXPECT_EQ(items[2], head("3", "", "Ohne Nummer", "Ohne Nummer"));
}

TEST(LineItems, NoLinesOrAnotherRootGiveAnEmptyList) {
    for (const std::string& xml : {cii(""), ubl(""), ubl("", "CreditNote"),
                                   std::string("<Order><InvoiceLine><ID>1</ID></InvoiceLine>"
                                               "<IncludedSupplyChainTradeLineItem/></Order>")}) {
        SCOPED_TRACE(xml);
        EXPECT_TRUE(extract_line_items(parse(xml)->root()).empty());
    }
    EXPECT_TRUE(extract_line_items(Element()).empty());
}

}  // namespace
}  // namespace kolvaro::model
