#pragma once
// One invoice in the terms of the European semantic model: the business terms (BT-1…BT-165) and
// business groups (BG-1…BG-32), plus the German extension's sub-lines and third-party payments.
//
// `build_invoice` fills the record from the element tree the reader already built (no second
// parse) for CII (CrossIndustryInvoice: every Factur-X / ZUGFeRD 2 profile and XRechnung), UBL
// Invoice and CreditNote, and ZUGFeRD 1.0 (CrossIndustryDocument) where its elements map. It
// never throws on content: a missing element leaves its field absent, a value that is not a
// number leaves a Decimal that is not a number (a finding for the checks, never a crash or a
// zero).
//
// Every value keeps the element it came from (a value held in an attribute keeps the element
// that carries the attribute), so a view can reveal it and a check can point at it. Elements are
// handles into the reader's tree: the Invoice is valid only as long as that XmlTree lives.
//
// Presence: a field is present when the syntax's element for it exists, even when its text is
// empty, so "shall be present" and "shall not be empty" are separate questions. `count` says how
// many elements the syntax offered for a single-valued term (the first one is kept); more than
// one is for the checks to judge. Repeated groups keep document order.
//
// `term` names each field's business term ("BT-106", "BG-23", "BT-29-1") for views and messages.
// Every field is a value of its own, so a line is about three kilobytes: a 50 MB invoice with
// 35,000 lines takes some 110 MB besides its tree.
// Allowances and charges share one record; the builder sets the charge terms (BT-99…) on charges.

#include "model/decimal.hpp"
#include "reader/xml_tree.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kolvaro::model {

enum class Syntax {
    Cii,            // CrossIndustryInvoice (D16B): Factur-X / ZUGFeRD 2, XRechnung
    UblInvoice,     // UBL 2.1 Invoice
    UblCreditNote,  // UBL 2.1 CreditNote
    Zugferd1,       // ZUGFeRD 1.0 CrossIndustryDocument
    Other,          // any other root: the Invoice stays empty
};

// An attribute of a value's element: a scheme, list, currency, unit, mime code, file name.
struct Attribute {
    const char* term = "";  // e.g. "BT-29-1"; empty when the attribute is no business term
    std::string text;       // trimmed
    bool present = false;
};

// A value held as text: names, identifiers without scheme, free texts, codes.
struct Text {
    const char* term = "";
    std::string text;         // the element's own text, trimmed at both ends; element.text() is raw
    reader::Element element;  // absent when the invoice does not carry the term
    std::uint32_t count = 0;  // elements offered for this term; 0 when absent

    bool present() const { return !element.absent(); }
    bool blank() const { return text.empty(); }  // absent or present without text
};

// Identifiers with their scheme (BT-29-1, BT-34-1, …) and, for classifications, its version.
// CII writes the scheme of BT-18 and BT-128 as a ReferenceTypeCode element beside the ID; the
// scheme here then holds that element's text.
struct Identifier : Text {
    Attribute scheme;          // schemeID / listID
    Attribute scheme_version;  // listVersionID (BT-158-2); otherwise absent
};

// A code; `list` is the listID where the syntax has one (UBL) and is otherwise absent.
struct Code : Text {
    Attribute list;
};

// A date. `iso` is YYYY-MM-DD when the text is a valid calendar date in the form the syntax
// prescribes (CII: format 102 "YYYYMMDD"; UBL: "YYYY-MM-DD"), otherwise empty.
struct Date : Text {
    Attribute format;  // CII's @format; absent in UBL
    std::string iso;
};

// A number exactly as written. `value` is not a number when the text is not an xs:decimal
// (also when absent or empty); `value.text()` is the raw text, untrimmed.
struct Number : Text {
    Decimal value;
};

struct Amount : Number {
    Attribute currency;  // @currencyID
};

struct Quantity : Number {
    Attribute unit;  // @unitCode (BT-130, BT-150)
};

// A binary object (BT-125): the base64 text and its attributes.
struct BinaryObject : Text {
    Attribute mime_code;  // BT-125-1
    Attribute filename;   // BT-125-2
};

// A group: `element` is the syntax's element for it, absent when the invoice has none.
struct Group {
    const char* term = "";
    reader::Element element;

    bool present() const { return !element.absent(); }
};

namespace detail {
template <class T>
T term(const char* id) {
    T value;
    value.term = id;
    return value;
}
template <class T>
T term(const char* id, const char* attribute_id) {
    T value;
    value.term = id;
    if constexpr (requires { value.scheme; }) value.scheme.term = attribute_id;
    if constexpr (requires { value.unit; }) value.unit.term = attribute_id;
    return value;
}
}  // namespace detail

// BG-1 INVOICE NOTE
struct Note : Group {
    Note() { term = "BG-1"; }
    Code subject_code = detail::term<Code>("BT-21");  // UBL: the "#CODE#" prefix of cbc:Note
    Text text = detail::term<Text>("BT-22");
};

// BG-2 PROCESS CONTROL
struct ProcessControl : Group {
    ProcessControl() { term = "BG-2"; }
    Text business_process_type = detail::term<Text>("BT-23");
    Text specification_identifier = detail::term<Text>("BT-24");
};

// BG-3 PRECEDING INVOICE REFERENCE
struct PrecedingInvoice : Group {
    PrecedingInvoice() { term = "BG-3"; }
    Text reference = detail::term<Text>("BT-25");
    Date issue_date = detail::term<Date>("BT-26");
};

// BG-5 / BG-8 / BG-12 / BG-15: each party's field sets the terms of its own address.
struct Address : Group {
    Text line1;         // BT-35 / BT-50 / BT-64 / BT-75
    Text line2;         // BT-36 / BT-51 / BT-65 / BT-76
    Text line3;         // BT-162 / BT-163 / BT-164 / BT-165
    Text city;          // BT-37 / BT-52 / BT-66 / BT-77
    Text post_code;     // BT-38 / BT-53 / BT-67 / BT-78
    Text subdivision;   // BT-39 / BT-54 / BT-68 / BT-79
    Code country_code;  // BT-40 / BT-55 / BT-69 / BT-80
};

// BG-6 / BG-9
struct Contact : Group {
    Text point;      // BT-41 / BT-56
    Text telephone;  // BT-42 / BT-57
    Text email;      // BT-43 / BT-58
};

namespace detail {
inline Address address(const char* group, const char* line1, const char* line2, const char* line3, const char* city,
                       const char* post_code, const char* subdivision, const char* country) {
    Address a;
    a.term = group;
    a.line1.term = line1;
    a.line2.term = line2;
    a.line3.term = line3;
    a.city.term = city;
    a.post_code.term = post_code;
    a.subdivision.term = subdivision;
    a.country_code.term = country;
    return a;
}
inline Contact contact(const char* group, const char* point, const char* telephone, const char* email) {
    Contact c;
    c.term = group;
    c.point.term = point;
    c.telephone.term = telephone;
    c.email.term = email;
    return c;
}
}  // namespace detail

// BG-4 SELLER
struct Seller : Group {
    Seller() { term = "BG-4"; }
    Text name = detail::term<Text>("BT-27");
    Text trading_name = detail::term<Text>("BT-28");
    std::vector<Identifier> identifiers;  // BT-29 (+BT-29-1), in order; UBL's SEPA one is BT-90
    Identifier legal_registration_id = detail::term<Identifier>("BT-30", "BT-30-1");
    Identifier vat_identifier = detail::term<Identifier>("BT-31");
    Identifier tax_registration_id = detail::term<Identifier>("BT-32");
    Text additional_legal_information = detail::term<Text>("BT-33");
    Identifier electronic_address = detail::term<Identifier>("BT-34", "BT-34-1");
    Address address = detail::address("BG-5", "BT-35", "BT-36", "BT-162", "BT-37", "BT-38", "BT-39", "BT-40");
    Contact contact = detail::contact("BG-6", "BT-41", "BT-42", "BT-43");
};

// BG-7 BUYER
struct Buyer : Group {
    Buyer() { term = "BG-7"; }
    Text name = detail::term<Text>("BT-44");
    Text trading_name = detail::term<Text>("BT-45");
    Identifier identifier = detail::term<Identifier>("BT-46", "BT-46-1");
    Identifier legal_registration_id = detail::term<Identifier>("BT-47", "BT-47-1");
    Identifier vat_identifier = detail::term<Identifier>("BT-48");
    Identifier electronic_address = detail::term<Identifier>("BT-49", "BT-49-1");
    Address address = detail::address("BG-8", "BT-50", "BT-51", "BT-163", "BT-52", "BT-53", "BT-54", "BT-55");
    Contact contact = detail::contact("BG-9", "BT-56", "BT-57", "BT-58");
};

// BG-10 PAYEE
struct Payee : Group {
    Payee() { term = "BG-10"; }
    Text name = detail::term<Text>("BT-59");
    Identifier identifier = detail::term<Identifier>("BT-60", "BT-60-1");  // not UBL's SEPA one
    Identifier legal_registration_id = detail::term<Identifier>("BT-61", "BT-61-1");
};

// BG-11 SELLER TAX REPRESENTATIVE PARTY
struct TaxRepresentative : Group {
    TaxRepresentative() { term = "BG-11"; }
    Text name = detail::term<Text>("BT-62");
    Identifier vat_identifier = detail::term<Identifier>("BT-63");
    Address address = detail::address("BG-12", "BT-64", "BT-65", "BT-164", "BT-66", "BT-67", "BT-68", "BT-69");
};

// BG-14 INVOICING PERIOD / BG-26 INVOICE LINE PERIOD
struct Period : Group {
    Date start;  // BT-73 / BT-134
    Date end;    // BT-74 / BT-135
};

namespace detail {
inline Period period(const char* group, const char* start, const char* end) {
    Period p;
    p.term = group;
    p.start.term = start;
    p.end.term = end;
    return p;
}
}  // namespace detail

// BG-13 DELIVERY INFORMATION
struct Delivery : Group {
    Delivery() { term = "BG-13"; }
    Text party_name = detail::term<Text>("BT-70");
    Identifier location_identifier = detail::term<Identifier>("BT-71", "BT-71-1");
    Date actual_delivery_date = detail::term<Date>("BT-72");
    Address address = detail::address("BG-15", "BT-75", "BT-76", "BT-165", "BT-77", "BT-78", "BT-79", "BT-80");
};

// BG-17 CREDIT TRANSFER
struct CreditTransfer : Group {
    CreditTransfer() { term = "BG-17"; }
    Identifier account_identifier = detail::term<Identifier>("BT-84");  // IBAN or other
    Text account_name = detail::term<Text>("BT-85");
    Identifier service_provider_identifier = detail::term<Identifier>("BT-86");  // BIC
};

// BG-18 PAYMENT CARD INFORMATION
struct PaymentCard : Group {
    PaymentCard() { term = "BG-18"; }
    Text primary_account_number = detail::term<Text>("BT-87");
    Text holder_name = detail::term<Text>("BT-88");
};

// BG-19 DIRECT DEBIT. CII keeps the mandate in the payment terms and the creditor identifier in
// the settlement; UBL keeps the creditor identifier as the seller's or payee's SEPA
// identification.
struct DirectDebit : Group {
    DirectDebit() { term = "BG-19"; }
    Text mandate_reference = detail::term<Text>("BT-89");
    Identifier creditor_identifier = detail::term<Identifier>("BT-90");
    Identifier debited_account = detail::term<Identifier>("BT-91");
};

// One payment means of BG-16 (the syntaxes repeat it; each names its own type, account, card).
struct PaymentMeans : Group {
    PaymentMeans() { term = "BG-16"; }
    Code type_code = detail::term<Code>("BT-81");
    Text type_text = detail::term<Text>("BT-82");
    CreditTransfer credit_transfer;  // BG-17, absent when the means names no payee account
    PaymentCard card;                // BG-18
    Identifier debited_account = detail::term<Identifier>("BT-91");  // this means' own
};

// BG-16 PAYMENT INSTRUCTIONS; `element` is the first payment means.
struct PaymentInstructions : Group {
    PaymentInstructions() { term = "BG-16"; }
    std::vector<PaymentMeans> means;
    Text remittance_information = detail::term<Text>("BT-83");  // UBL: the first PaymentID
    DirectDebit direct_debit;                                   // BG-19
};

// BG-20 DOCUMENT LEVEL ALLOWANCES / BG-21 CHARGES / BG-27 / BG-28 (line level: no VAT fields).
// Defaults are the document allowance's terms; the builder sets the others.
struct AllowanceCharge : Group {
    AllowanceCharge() { term = "BG-20"; }
    bool is_charge = false;
    Text charge_indicator;                               // the syntax's indicator as written ("true"/"false"); no term
    Amount amount = detail::term<Amount>("BT-92");       // BT-99 / BT-136 / BT-141
    Amount base_amount = detail::term<Amount>("BT-93");  // BT-100 / BT-137 / BT-142
    Number percentage = detail::term<Number>("BT-94");   // BT-101 / BT-138 / BT-143
    Code vat_category_code = detail::term<Code>("BT-95");  // BT-102
    Number vat_rate = detail::term<Number>("BT-96");       // BT-103
    Text reason = detail::term<Text>("BT-97");             // BT-104 / BT-139 / BT-144
    Code reason_code = detail::term<Code>("BT-98");        // BT-105 / BT-140 / BT-145
    Code tax_scheme;  // the VAT category's CII TypeCode / UBL TaxScheme ID ("VAT"); no term
};

// BG-22 DOCUMENT TOTALS
struct DocumentTotals : Group {
    DocumentTotals() { term = "BG-22"; }
    Amount line_net_total = detail::term<Amount>("BT-106");
    Amount allowance_total = detail::term<Amount>("BT-107");
    Amount charge_total = detail::term<Amount>("BT-108");
    Amount total_without_vat = detail::term<Amount>("BT-109");
    Amount vat_total = detail::term<Amount>("BT-110");             // in the invoice currency
    Amount vat_total_accounting = detail::term<Amount>("BT-111");  // in the VAT accounting currency
    Amount total_with_vat = detail::term<Amount>("BT-112");
    Amount paid_amount = detail::term<Amount>("BT-113");
    Amount rounding_amount = detail::term<Amount>("BT-114");
    Amount amount_due = detail::term<Amount>("BT-115");
};

// BG-23 VAT BREAKDOWN
struct VatBreakdown : Group {
    VatBreakdown() { term = "BG-23"; }
    Amount taxable_amount = detail::term<Amount>("BT-116");
    Amount tax_amount = detail::term<Amount>("BT-117");
    Code category_code = detail::term<Code>("BT-118");
    Number rate = detail::term<Number>("BT-119");
    Text exemption_reason = detail::term<Text>("BT-120");
    Code exemption_reason_code = detail::term<Code>("BT-121");
    Code tax_scheme;  // CII TypeCode / UBL TaxScheme ID ("VAT"); no term
    // CII carries BT-7 and BT-8 per breakdown; the invoice's fields take the first one.
    Date tax_point_date = detail::term<Date>("BT-7");
    Code due_date_type_code = detail::term<Code>("BT-8");
};

// BG-24 ADDITIONAL SUPPORTING DOCUMENTS
struct SupportingDocument : Group {
    SupportingDocument() { term = "BG-24"; }
    Identifier reference = detail::term<Identifier>("BT-122");
    Text description = detail::term<Text>("BT-123");
    Text external_location = detail::term<Text>("BT-124");
    BinaryObject attachment = [] {
        BinaryObject b;
        b.term = "BT-125";
        b.mime_code.term = "BT-125-1";
        b.filename.term = "BT-125-2";
        return b;
    }();
    // CII: the TypeCode. Documents of other codes than 916 (and 50, 130, which are BT-17 and
    // BT-18) come along here so that a view shows them; the CII rules of BG-24 read only 916.
    // UBL: the DocumentTypeCode as written, usually absent. No term.
    Code type_code;
};

// BG-29 PRICE DETAILS
struct PriceDetails : Group {
    PriceDetails() { term = "BG-29"; }
    Amount net_price = detail::term<Amount>("BT-146");
    Amount discount = detail::term<Amount>("BT-147");
    Amount gross_price = detail::term<Amount>("BT-148");
    Quantity base_quantity = detail::term<Quantity>("BT-149", "BT-150");
};

// BG-30 LINE VAT INFORMATION
struct LineVat : Group {
    LineVat() { term = "BG-30"; }
    Code category_code = detail::term<Code>("BT-151");
    Number rate = detail::term<Number>("BT-152");
    Code tax_scheme;  // no term
};

// BG-32 ITEM ATTRIBUTES
struct ItemAttribute : Group {
    ItemAttribute() { term = "BG-32"; }
    Text name = detail::term<Text>("BT-160");
    Text value = detail::term<Text>("BT-161");
};

// BG-31 ITEM INFORMATION
struct Item : Group {
    Item() { term = "BG-31"; }
    Text name = detail::term<Text>("BT-153");
    Text description = detail::term<Text>("BT-154");
    Identifier sellers_identifier = detail::term<Identifier>("BT-155");
    Identifier buyers_identifier = detail::term<Identifier>("BT-156");
    Identifier standard_identifier = detail::term<Identifier>("BT-157", "BT-157-1");
    std::vector<Identifier> classifications;  // BT-158 (+BT-158-1 list, BT-158-2 version)
    Code country_of_origin = detail::term<Code>("BT-159");
    std::vector<ItemAttribute> attributes;  // BG-32
};

// BG-25 INVOICE LINE, and the extension's sub-line (BG-DEX-01) in `sub_lines`.
struct InvoiceLine : Group {
    InvoiceLine() { term = "BG-25"; }
    Text id = detail::term<Text>("BT-126");
    Text note = detail::term<Text>("BT-127");
    Identifier object_identifier = detail::term<Identifier>("BT-128", "BT-128-1");
    Quantity quantity = detail::term<Quantity>("BT-129", "BT-130");
    Amount net_amount = detail::term<Amount>("BT-131");
    Text order_line_reference = detail::term<Text>("BT-132");
    Text buyer_accounting_reference = detail::term<Text>("BT-133");
    Period period = detail::period("BG-26", "BT-134", "BT-135");
    std::vector<AllowanceCharge> allowances;  // BG-27
    std::vector<AllowanceCharge> charges;     // BG-28
    PriceDetails price;                       // BG-29
    LineVat vat;                              // BG-30
    Item item;                                // BG-31
    // Sub-lines: UBL's nested SubInvoiceLine, CII's IncludedSubordinateTradeLineItem, or the
    // lines that name this one as their ParentLineID (then they are not among the top lines).
    // The CII rules read every line element of the file (//IncludedSupplyChainTradeLineItem),
    // nested or not: a check that follows them walks the sub-lines of a CII invoice too.
    std::vector<InvoiceLine> sub_lines;
    Text parent_line_id;           // CII ParentLineID as written; no term
    Code line_status_reason_code;  // CII LineStatusReasonCode (DETAIL, GROUP, INFORMATION)
    Text delivery_note;            // CII: the line's first delivery note number; no term
};

// A discount for early payment in the CII payment terms (ApplicableTradePaymentDiscountTerms,
// Factur-X EXTENDED and ZUGFeRD); no business term. XRechnung writes its discounts into BT-20.
struct PaymentDiscountTerms : Group {
    Date basis_date;        // BasisDateTime: the day the period starts
    Quantity basis_period;  // BasisPeriodMeasure, @unitCode DAY, WEE or MON
    Amount basis_amount;    // BasisAmount
    Number percent;         // CalculationPercent
    Amount actual_amount;   // ActualDiscountAmount
    Date term_due_date;     // DueDateDateTime of the payment term that holds it
};

// BG-DEX-09 THIRD PARTY PAYMENT (UBL PrepaidPayment).
struct ThirdPartyPayment : Group {
    ThirdPartyPayment() { term = "BG-DEX-09"; }
    Text type = detail::term<Text>("BT-DEX-001");
    Amount amount = detail::term<Amount>("BT-DEX-002");
    Text description = detail::term<Text>("BT-DEX-003");
};

// A delivery note the invoice refers to: CII DeliveryNoteReferencedDocument, UBL
// DespatchDocumentReference (whose first is also BT-16). No term; the summary lists them.
struct DeliveryNote : Group {
    Text number;  // IssuerAssignedID / ID
    Date date;    // CII FormattedIssueDateTime; absent in UBL
};

struct Invoice {
    Syntax syntax = Syntax::Other;
    reader::Element root;

    Text number = detail::term<Text>("BT-1");
    Date issue_date = detail::term<Date>("BT-2");
    Code type_code = detail::term<Code>("BT-3");
    Code currency_code = detail::term<Code>("BT-5");
    Code vat_accounting_currency_code = detail::term<Code>("BT-6");
    Date vat_point_date = detail::term<Date>("BT-7");
    Code vat_point_date_code = detail::term<Code>("BT-8");  // UBL codes 3/35/432, CII 5/29/72
    Date payment_due_date = detail::term<Date>("BT-9");
    Text buyer_reference = detail::term<Text>("BT-10");
    Text project_reference = detail::term<Text>("BT-11");
    Text contract_reference = detail::term<Text>("BT-12");
    Text purchase_order_reference = detail::term<Text>("BT-13");
    Text sales_order_reference = detail::term<Text>("BT-14");
    Text receiving_advice_reference = detail::term<Text>("BT-15");
    Text despatch_advice_reference = detail::term<Text>("BT-16");
    Text tender_or_lot_reference = detail::term<Text>("BT-17");
    Identifier invoiced_object_identifier = detail::term<Identifier>("BT-18", "BT-18-1");
    Text buyer_accounting_reference = detail::term<Text>("BT-19");
    Text payment_terms = detail::term<Text>("BT-20");

    std::vector<Note> notes;                           // BG-1
    ProcessControl process;                            // BG-2
    std::vector<PrecedingInvoice> preceding_invoices;  // BG-3
    Seller seller;                                     // BG-4
    Buyer buyer;                                       // BG-7
    Payee payee;                                       // BG-10
    TaxRepresentative tax_representative;              // BG-11
    Delivery delivery;                                 // BG-13
    Period invoicing_period = detail::period("BG-14", "BT-73", "BT-74");
    PaymentInstructions payment;                          // BG-16
    std::vector<AllowanceCharge> allowances;              // BG-20
    std::vector<AllowanceCharge> charges;                 // BG-21
    DocumentTotals totals;                                // BG-22
    std::vector<VatBreakdown> vat_breakdowns;             // BG-23
    std::vector<SupportingDocument> documents;            // BG-24
    std::vector<InvoiceLine> lines;                       // BG-25, top level
    std::size_t rows_left_out = 0;                        // lines and sub-lines beyond build_invoice's max_lines
    std::vector<ThirdPartyPayment> third_party_payments;  // BG-DEX-09
    // In document order: CII's wherever they stand, the lines' (also those beyond max_lines)
    // and their sub-lines' included; UBL's the root's own.
    std::vector<DeliveryNote> delivery_notes;
    std::vector<PaymentDiscountTerms> payment_discounts;  // CII only, in document order
};

// Fills the model from a parsed invoice's root element (an absent root gives Syntax::Other).
// The result refers into root's tree and must not outlive it. A view that shows only the first
// lines asks for at most `max_lines` top-level lines; the others are only counted, in
// `rows_left_out`, and sub-lines that name a parent among them by ParentLineID stay top lines.
inline constexpr std::size_t ALL_LINES = static_cast<std::size_t>(-1);
Invoice build_invoice(reader::Element root, std::size_t max_lines = ALL_LINES);

// Every line element of the document in document order, each read as build_invoice reads a line
// (sub-lines included) but one at a time, so that a table of a huge invoice's lines never holds
// them all. CII: every IncludedSupplyChainTradeLineItem wherever it stands, as the CII rules read
// them (a line nested in another comes after it); UBL: the root's InvoiceLine or CreditNoteLine
// children. The line passed is valid only during the call. Other roots have no lines.
void for_each_line(reader::Element root, const std::function<void(const InvoiceLine&)>& visit);
// How many lines for_each_line visits, without reading them.
std::size_t line_count(reader::Element root);

}  // namespace kolvaro::model
