// One invoice, written once as data, read in CII and in UBL: every case of the table holds for
// both syntaxes, through the model and every view made from it (summary, positions, payment
// box). A reading that goes wrong in one syntax only fails its half of the case.

#include "model/invoice.hpp"
#include "model/summary.hpp"
#include "payment/payment.hpp"
#include "reader/xml_parse.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kolvaro::model {
namespace {

// --- the invoice as data ---------------------------------------------------------------------

struct Line {
    std::string id = "1";
    std::string order_line = "4";
    std::string article = "ART-1";
    std::string name = "Schraube";
    std::string quantity = "3";
    std::string unit = "H87";
    std::string price = "10.00";
    std::string net = "30.00";
    std::string rate = "19";
};

struct Means {
    std::string code;
    std::string iban;  // empty: no account
};

struct VatTotal {
    std::string amount;
    std::string currency;
};

struct Fixture {
    bool credit_note = false;
    std::string number = "RE-2024-17";
    std::string issue_date = "2024-02-15";
    std::string due_date = "2024-03-16";  // empty: none
    std::string seller_legal_name = "Muster GmbH";
    std::string seller_trading_name = "Muster Handel";
    std::string buyer = "Kunde AG";
    std::string currency = "EUR";
    std::string tax_currency;  // empty: none
    std::vector<VatTotal> vat_totals = {{"5.70", "EUR"}};
    std::string grand_total = "35.70";
    std::string amount_due = "35.70";
    std::vector<Means> means = {{"58", "DE89370400440532013000"}};
    std::vector<Line> lines = {Line{}};
};

std::string compact_date(const std::string& iso) {
    std::string out;
    for (char c : iso)
        if (c != '-') out += c;
    return out;
}

std::string tag(const std::string& name, const std::string& inner, const std::string& attributes = {}) {
    return "<" + name + attributes + ">" + inner + "</" + name + ">";
}

std::string cii_date(const std::string& wrapper, const std::string& iso) {
    return tag("ram:" + wrapper, tag("udt:DateTimeString", compact_date(iso), " format=\"102\""));
}

std::string to_cii(const Fixture& f) {
    std::string lines;
    for (const Line& l : f.lines)
        lines += tag(
            "ram:IncludedSupplyChainTradeLineItem",
            tag("ram:AssociatedDocumentLineDocument", tag("ram:LineID", l.id)) +
                tag("ram:SpecifiedTradeProduct", tag("ram:SellerAssignedID", l.article) + tag("ram:Name", l.name)) +
                tag("ram:SpecifiedLineTradeAgreement",
                    tag("ram:BuyerOrderReferencedDocument", tag("ram:LineID", l.order_line)) +
                        tag("ram:NetPriceProductTradePrice", tag("ram:ChargeAmount", l.price))) +
                tag("ram:SpecifiedLineTradeDelivery",
                    tag("ram:BilledQuantity", l.quantity, " unitCode=\"" + l.unit + "\"")) +
                tag("ram:SpecifiedLineTradeSettlement",
                    tag("ram:ApplicableTradeTax", tag("ram:TypeCode", "VAT") + tag("ram:CategoryCode", "S") +
                                                      tag("ram:RateApplicablePercent", l.rate)) +
                        tag("ram:SpecifiedTradeSettlementLineMonetarySummation", tag("ram:LineTotalAmount", l.net))));
    std::string seller;
    if (!f.seller_legal_name.empty()) seller += tag("ram:Name", f.seller_legal_name);
    if (!f.seller_trading_name.empty())
        seller += tag("ram:SpecifiedLegalOrganization", tag("ram:TradingBusinessName", f.seller_trading_name));
    std::string means;
    for (const Means& m : f.means)
        means +=
            tag("ram:SpecifiedTradeSettlementPaymentMeans",
                tag("ram:TypeCode", m.code) +
                    (m.iban.empty() ? "" : tag("ram:PayeePartyCreditorFinancialAccount", tag("ram:IBANID", m.iban))));
    std::string vat;
    for (const VatTotal& t : f.vat_totals)
        vat += tag("ram:TaxTotalAmount", t.amount, " currencyID=\"" + t.currency + "\"");
    const std::string settlement =
        (f.tax_currency.empty() ? "" : tag("ram:TaxCurrencyCode", f.tax_currency)) +
        tag("ram:InvoiceCurrencyCode", f.currency) + means +
        tag("ram:SpecifiedTradePaymentTerms", tag("ram:Description", "30 Tage netto") +
                                                  (f.due_date.empty() ? "" : cii_date("DueDateDateTime", f.due_date))) +
        tag("ram:SpecifiedTradeSettlementHeaderMonetarySummation",
            tag("ram:LineTotalAmount", "30.00") + tag("ram:TaxBasisTotalAmount", "30.00") + vat +
                tag("ram:GrandTotalAmount", f.grand_total) + tag("ram:DuePayableAmount", f.amount_due));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<rsm:CrossIndustryInvoice"
           " xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\""
           " xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\""
           " xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\">" +
           tag("rsm:ExchangedDocumentContext",
               tag("ram:GuidelineSpecifiedDocumentContextParameter", tag("ram:ID", "urn:cen.eu:en16931:2017"))) +
           tag("rsm:ExchangedDocument", tag("ram:ID", f.number) + tag("ram:TypeCode", f.credit_note ? "381" : "380") +
                                            cii_date("IssueDateTime", f.issue_date)) +
           tag("rsm:SupplyChainTradeTransaction",
               lines +
                   tag("ram:ApplicableHeaderTradeAgreement",
                       tag("ram:SellerTradeParty", seller) + tag("ram:BuyerTradeParty", tag("ram:Name", f.buyer))) +
                   "<ram:ApplicableHeaderTradeDelivery/>" + tag("ram:ApplicableHeaderTradeSettlement", settlement)) +
           "</rsm:CrossIndustryInvoice>";
}

std::string to_ubl(const Fixture& f) {
    const std::string root = f.credit_note ? "CreditNote" : "Invoice";
    const std::string currency = " currencyID=\"" + f.currency + "\"";
    std::string seller;
    if (!f.seller_trading_name.empty()) seller += tag("cac:PartyName", tag("cbc:Name", f.seller_trading_name));
    if (!f.seller_legal_name.empty())
        seller += tag("cac:PartyLegalEntity", tag("cbc:RegistrationName", f.seller_legal_name));
    std::string means;
    for (std::size_t i = 0; i < f.means.size(); ++i) {
        const Means& m = f.means[i];
        // A credit note has no DueDate of its own: the due date stands in the payment means.
        const bool due_here = f.credit_note && i == 0 && !f.due_date.empty();
        means += tag("cac:PaymentMeans",
                     tag("cbc:PaymentMeansCode", m.code) + (due_here ? tag("cbc:PaymentDueDate", f.due_date) : "") +
                         (m.iban.empty() ? "" : tag("cac:PayeeFinancialAccount", tag("cbc:ID", m.iban))));
    }
    std::string vat;
    for (const VatTotal& t : f.vat_totals)
        vat += tag("cac:TaxTotal", tag("cbc:TaxAmount", t.amount, " currencyID=\"" + t.currency + "\""));
    std::string lines;
    for (const Line& l : f.lines)
        lines += tag(f.credit_note ? "cac:CreditNoteLine" : "cac:InvoiceLine",
                     tag("cbc:ID", l.id) +
                         tag(f.credit_note ? "cbc:CreditedQuantity" : "cbc:InvoicedQuantity", l.quantity,
                             " unitCode=\"" + l.unit + "\"") +
                         tag("cbc:LineExtensionAmount", l.net, currency) +
                         tag("cac:OrderLineReference", tag("cbc:LineID", l.order_line)) +
                         tag("cac:Item",
                             tag("cbc:Name", l.name) + tag("cac:SellersItemIdentification", tag("cbc:ID", l.article)) +
                                 tag("cac:ClassifiedTaxCategory", tag("cbc:ID", "S") + tag("cbc:Percent", l.rate) +
                                                                      tag("cac:TaxScheme", tag("cbc:ID", "VAT")))) +
                         tag("cac:Price", tag("cbc:PriceAmount", l.price, currency)));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root +
           " xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:" + root +
           "-2\" xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\""
           " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">" +
           tag("cbc:CustomizationID", "urn:cen.eu:en16931:2017") + tag("cbc:ID", f.number) +
           tag("cbc:IssueDate", f.issue_date) +
           (!f.credit_note && !f.due_date.empty() ? tag("cbc:DueDate", f.due_date) : "") +
           tag(f.credit_note ? "cbc:CreditNoteTypeCode" : "cbc:InvoiceTypeCode", f.credit_note ? "381" : "380") +
           tag("cbc:DocumentCurrencyCode", f.currency) +
           (f.tax_currency.empty() ? "" : tag("cbc:TaxCurrencyCode", f.tax_currency)) +
           tag("cac:AccountingSupplierParty", tag("cac:Party", seller)) +
           tag("cac:AccountingCustomerParty",
               tag("cac:Party", tag("cac:PartyLegalEntity", tag("cbc:RegistrationName", f.buyer)))) +
           means + tag("cac:PaymentTerms", tag("cbc:Note", "30 Tage netto")) + vat +
           tag("cac:LegalMonetaryTotal", tag("cbc:LineExtensionAmount", "30.00", currency) +
                                             tag("cbc:TaxExclusiveAmount", "30.00", currency) +
                                             tag("cbc:TaxInclusiveAmount", f.grand_total, currency) +
                                             tag("cbc:PayableAmount", f.amount_due, currency)) +
           lines + "</" + root + ">";
}

// --- what every view makes of it -------------------------------------------------------------

enum class Written { Cii, Ubl };

struct Views {
    std::shared_ptr<const reader::XmlTree> tree;
    Invoice invoice;
    InvoiceSummary summary;
    std::vector<LineItem> lines;
    std::optional<payment::Payment> payment;
};

Views read(const Fixture& f, Written written) {
    Views v;
    v.tree = reader::safe_parse_xml(written == Written::Cii ? to_cii(f) : to_ubl(f));
    v.invoice = build_invoice(v.tree->root());
    v.summary = extract_summary(v.invoice);
    v.lines = extract_line_items(v.tree->root());
    v.payment = payment::payment_of(v.invoice);
    return v;
}

// Each value by a name, so that a case lists what it expects as readable pairs.
const std::map<std::string, std::function<std::string(const Views&)>>& fields() {
    static const std::map<std::string, std::function<std::string(const Views&)>> all = {
        {"summary.invoice_number", [](const Views& v) { return v.summary.invoice_number; }},
        {"summary.issue_date", [](const Views& v) { return v.summary.issue_date; }},
        {"summary.due_date", [](const Views& v) { return v.summary.due_date; }},
        {"summary.seller", [](const Views& v) { return v.summary.seller; }},
        {"summary.buyer", [](const Views& v) { return v.summary.buyer; }},
        {"summary.currency", [](const Views& v) { return v.summary.currency; }},
        {"summary.grand_total", [](const Views& v) { return v.summary.grand_total; }},
        {"lines", [](const Views& v) { return std::to_string(v.lines.size()); }},
        {"line1.position", [](const Views& v) { return v.lines.at(0).position; }},
        {"line1.item_id", [](const Views& v) { return v.lines.at(0).item_id; }},
        {"line1.name", [](const Views& v) { return v.lines.at(0).name; }},
        {"line1.quantity", [](const Views& v) { return v.lines.at(0).quantity; }},
        {"line1.unit", [](const Views& v) { return v.lines.at(0).unit; }},
        {"line1.unit_price", [](const Views& v) { return v.lines.at(0).unit_price; }},
        {"line1.tax_rate", [](const Views& v) { return v.lines.at(0).tax_rate; }},
        {"line1.line_total", [](const Views& v) { return v.lines.at(0).line_total; }},
        {"line1.order_line", [](const Views& v) { return v.lines.at(0).order_line; }},
        {"line2.quantity", [](const Views& v) { return v.lines.at(1).quantity; }},
        {"line2.line_total", [](const Views& v) { return v.lines.at(1).line_total; }},
        {"model.type_code", [](const Views& v) { return v.invoice.type_code.text; }},
        {"model.line1.quantity", [](const Views& v) { return v.invoice.lines.at(0).quantity.text; }},
        {"model.line1.unit", [](const Views& v) { return v.invoice.lines.at(0).quantity.unit.text; }},
        {"model.vat_total", [](const Views& v) { return v.invoice.totals.vat_total.text; }},
        {"model.vat_total_accounting", [](const Views& v) { return v.invoice.totals.vat_total_accounting.text; }},
        {"model.due_date", [](const Views& v) { return v.invoice.payment_due_date.iso; }},
        {"payment", [](const Views& v) { return std::string(v.payment ? "yes" : "no"); }},
        {"payment.means_code", [](const Views& v) { return v.payment.value().means_code; }},
        {"payment.iban", [](const Views& v) { return v.payment.value().iban; }},
        {"payment.due_date", [](const Views& v) { return v.payment.value().due_date; }},
        {"payment.payee", [](const Views& v) { return v.payment.value().payee; }},
        {"payment.amount_due", [](const Views& v) { return v.payment.value().amount_due; }},
    };
    return all;
}

struct Case {
    const char* name;
    std::function<void(Fixture&)> change;
    std::vector<std::pair<std::string, std::string>> expected;  // field name, value
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name << " {";
    for (const auto& [field, value] : c.expected) *os << ' ' << field << "=\"" << value << '"';
    *os << " }";
}

void PrintTo(Written w, std::ostream* os) {
    *os << (w == Written::Cii ? "CII" : "UBL");
}

const char* const VALID_IBAN = "DE89370400440532013000";
const char* const OTHER_VALID_IBAN = "DE02120300000000202051";

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"SummaryFields",
         [](Fixture&) {},
         {{"summary.invoice_number", "RE-2024-17"},
          {"summary.issue_date", "15.02.2024"},
          {"summary.due_date", "16.03.2024"},
          {"summary.seller", "Muster GmbH"},
          {"summary.buyer", "Kunde AG"},
          {"summary.currency", "EUR"},
          {"summary.grand_total", "35.70"},
          {"model.type_code", "380"}}},
        {"SellerWithoutLegalNameShowsTheTradingName",
         [](Fixture& f) { f.seller_legal_name.clear(); },
         {{"summary.seller", "Muster Handel"}}},
        {"SellerWithoutTradingName",
         [](Fixture& f) { f.seller_trading_name.clear(); },
         {{"summary.seller", "Muster GmbH"}, {"payment.payee", "Muster GmbH"}}},
        {"LineFields",
         [](Fixture& f) {
             Line second;
             second.id = "2";
             second.quantity = "1.5";
             second.net = "15.00";
             f.lines.push_back(second);
         },
         {{"lines", "2"},
          {"line1.position", "1"},
          {"line1.item_id", "ART-1"},
          {"line1.name", "Schraube"},
          {"line1.quantity", "3"},
          {"line1.unit", "H87"},
          {"line1.unit_price", "10.00"},
          {"line1.tax_rate", "19"},
          {"line1.line_total", "30.00"},
          {"line1.order_line", "4"},
          {"line2.quantity", "1.5"},
          {"line2.line_total", "15.00"}}},
        // The quantity of a credit note's line is its credited quantity (UBL: CreditedQuantity).
        {"CreditNoteLines",
         [](Fixture& f) {
             f.credit_note = true;
             f.lines[0].quantity = "7";
             f.lines[0].net = "70.00";
         },
         {{"model.type_code", "381"},
          {"lines", "1"},
          {"line1.quantity", "7"},
          {"line1.unit", "H87"},
          {"line1.line_total", "70.00"},
          {"line1.unit_price", "10.00"},
          {"model.line1.quantity", "7"},
          {"model.line1.unit", "H87"}}},
        {"CreditNoteDueDateInThePaymentBox",
         [](Fixture& f) { f.credit_note = true; },
         {{"model.due_date", "2024-03-16"}, {"payment.due_date", "2024-03-16"}}},
        {"DueDate", [](Fixture&) {}, {{"model.due_date", "2024-03-16"}, {"payment.due_date", "2024-03-16"}}},
        {"NoDueDate",
         [](Fixture& f) { f.due_date.clear(); },
         {{"summary.due_date", ""}, {"model.due_date", ""}, {"payment.due_date", ""}}},
        // The payment box prefers a credit transfer with a valid IBAN, wherever it stands.
        {"PaymentPrefersACreditTransferWithAValidIban",
         [](Fixture& f) {
             f.means = {{"42", VALID_IBAN}, {"30", "DE00123"}, {"58", OTHER_VALID_IBAN}};
         },
         {{"payment.means_code", "58"}, {"payment.iban", OTHER_VALID_IBAN}}},
        {"PaymentTakesCode30Too",
         [](Fixture& f) {
             f.means = {{"49", ""}, {"30", OTHER_VALID_IBAN}};
         },
         {{"payment.means_code", "30"}, {"payment.iban", OTHER_VALID_IBAN}}},
        {"PaymentElseTheFirstWithAnAccount",
         [](Fixture& f) {
             f.means = {{"49", ""}, {"42", VALID_IBAN}};
         },
         {{"payment.means_code", "42"}, {"payment.iban", VALID_IBAN}}},
        {"PaymentElseTheFirst",
         [](Fixture& f) {
             f.means = {{"49", ""}, {"10", ""}};
         },
         {{"payment.means_code", "49"}, {"payment.iban", ""}, {"payment.amount_due", "35.70"}}},
        // BT-110 is the VAT total in the invoice currency, BT-111 the one in the VAT accounting
        // currency, in whichever order they are written.
        {"VatTotalInBothCurrencies",
         [](Fixture& f) {
             f.tax_currency = "GBP";
             f.vat_totals = {{"4.90", "GBP"}, {"5.70", "EUR"}};
         },
         {{"model.vat_total", "5.70"}, {"model.vat_total_accounting", "4.90"}}},
        {"VatTotalInTheInvoiceCurrencyOnly",
         [](Fixture&) {},
         {{"model.vat_total", "5.70"}, {"model.vat_total_accounting", ""}}},
    };
    return all;
}

class BusinessTerms : public testing::TestWithParam<std::tuple<Case, Written>> {};

TEST_P(BusinessTerms, EveryViewShowsTheInvoicesValue) {
    const auto& [c, written] = GetParam();
    Fixture fixture;
    c.change(fixture);
    const Views views = read(fixture, written);
    ASSERT_EQ(views.invoice.syntax, written == Written::Cii ? Syntax::Cii
                                    : fixture.credit_note   ? Syntax::UblCreditNote
                                                            : Syntax::UblInvoice);
    for (const auto& [field, value] : c.expected) {
        SCOPED_TRACE(field);
        const auto getter = fields().find(field);
        ASSERT_NE(getter, fields().end()) << "no field " << field;
        EXPECT_EQ(getter->second(views), value);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BusinessTerms,
                         testing::Combine(testing::ValuesIn(cases()), testing::Values(Written::Cii, Written::Ubl)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Written::Cii ? "_CII" : "_UBL");
                         });

}  // namespace
}  // namespace kolvaro::model
