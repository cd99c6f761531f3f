/*
 * Walks an Invoice in one fixed order, writes a line for the values that are present and collects
 * the reader elements they came from. run holds the document-level order and builds the group
 * paths; Dumper turns single values and repeated structures into lines, which end up in emit. Both
 * public functions do the full walk and return one of its two results. The order of the calls is
 * the order of the listing, and pairs_test.cpp compares that order between CII and UBL, so moving
 * a call moves its lines for both syntaxes.
 */
#include "dump.hpp"

#include <map>

namespace kolvaro::model::test {

namespace {

// Gathers the two results of a walk. They are not parallel: attribute adds a line without an
// element, so an index into lines says nothing about elements.
class Dumper {
public:
    explicit Dumper(Syntax syntax) : syntax_(syntax) {}

    std::vector<std::string> lines;
    std::vector<reader::Element> elements;  // of every value listed

    void text(const std::string& path, const Text& v) {
        // An absent value leaves neither a line nor an element, so a gap in one listing shows as a
        // missing line and not as an empty value.
        if (v.present()) {
            emit(path, v.term, v.text);
            elements.push_back(v.element);
        }
    }
    void attribute(const std::string& path, const Attribute& a) {
        // An attribute with an empty term has nothing to stand left of the " = " and is skipped.
        // The term is dereferenced, so it has to point to a string even when there is no term.
        if (a.present && *a.term) emit(path, a.term, a.text);
    }
    void identifier(const std::string& path, const Identifier& v) {
        text(path, v);
        // Scheme and version hang on the identifier: without a present identifier they are not
        // listed, even if they are set themselves.
        if (v.present()) {
            attribute(path, v.scheme);
            attribute(path, v.scheme_version);
        }
    }
    void date(const std::string& path, const Date& v) {
        if (!v.present()) return;
        // A present date with an empty iso keeps its raw text behind a marker: the text "morgen"
        // is listed as "unlesbar:morgen". The value still counts as read and stays visible in a
        // comparison.
        emit(path, v.term, v.iso.empty() ? "unlesbar:" + v.text : v.iso);
        elements.push_back(v.element);
    }
    void number(const std::string& path, const Number& v) {
        if (!v.present()) return;
        // to_string is reached only for a value that holds a number; otherwise the raw text
        // follows the marker, so that two different unreadable texts still give different lines.
        emit(path, v.term, v.value.is_number() ? v.value.to_string() : "keine Zahl:" + v.text);
        elements.push_back(v.element);
    }
    void amount(const std::string& path, const Amount& v) {
        // The currency is no business term of its own: UBL must write it, CII may.
        number(path, v);
    }
    void quantity(const std::string& path, const Quantity& v) {
        number(path, v);
        if (v.present()) attribute(path, v.unit);
    }

    // The group's own term extends the path, so one method serves each party: "BG-4/" with the
    // term "BG-5" gives lines such as "BG-4/BG-5/BT-37 = ...".
    void address(const std::string& path, const Address& a) {
        const std::string p = path + a.term + "/";
        text(p, a.line1);
        text(p, a.line2);
        text(p, a.line3);
        text(p, a.city);
        text(p, a.post_code);
        text(p, a.subdivision);
        text(p, a.country_code);
    }
    void contact(const std::string& path, const Contact& c) {
        const std::string p = path + c.term + "/";
        text(p, c.point);
        text(p, c.telephone);
        text(p, c.email);
    }
    void period(const std::string& path, const Period& v) {
        const std::string p = path + v.term + "/";
        date(p, v.start);
        date(p, v.end);
    }
    // Shared by document level (BG-20, BG-21) and invoice lines (BG-27, BG-28). The caller puts
    // the group into the path; the BT terms come from the values themselves.
    void allowance_charge(const std::string& path, const AllowanceCharge& a) {
        amount(path, a.amount);
        amount(path, a.base_amount);
        number(path, a.percentage);
        text(path, a.vat_category_code);
        number(path, a.vat_rate);
        text(path, a.reason);
        text(path, a.reason_code);
    }

    // Lists one invoice line and, through its sub-lines, the whole tree below it. The path must
    // already name this line and end in a slash, because the groups are appended directly.
    void line(const std::string& path, const InvoiceLine& l) {
        text(path, l.id);
        text(path, l.note);
        identifier(path, l.object_identifier);
        quantity(path, l.quantity);
        amount(path, l.net_amount);
        text(path, l.order_line_reference);
        text(path, l.buyer_accounting_reference);
        period(path, l.period);
        for (std::size_t i = 0; i < l.allowances.size(); ++i)
            allowance_charge(indexed(path, "BG-27", i), l.allowances[i]);
        for (std::size_t i = 0; i < l.charges.size(); ++i) allowance_charge(indexed(path, "BG-28", i), l.charges[i]);
        const std::string price = path + "BG-29/";
        amount(price, l.price.net_price);
        amount(price, l.price.discount);
        amount(price, l.price.gross_price);
        quantity(price, l.price.base_quantity);
        text(path + "BG-30/", l.vat.category_code);
        number(path + "BG-30/", l.vat.rate);
        const std::string item = path + "BG-31/";
        text(item, l.item.name);
        text(item, l.item.description);
        identifier(item, l.item.sellers_identifier);
        identifier(item, l.item.buyers_identifier);
        identifier(item, l.item.standard_identifier);
        // The position becomes a path segment of its own, and identifier then adds the term after
        // it. Scheme attributes thus stay with the classification they belong to.
        for (std::size_t i = 0; i < l.item.classifications.size(); ++i)
            identifier(indexed(item, "BT-158", i), l.item.classifications[i]);
        text(item, l.item.country_of_origin);
        for (std::size_t i = 0; i < l.item.attributes.size(); ++i) {
            const std::string p = indexed(item, "BG-32", i);
            text(p, l.item.attributes[i].name);
            text(p, l.item.attributes[i].value);
        }
        // Recursion ends at a line without sub-lines. The path grows with each level: the second
        // sub-line of the first line is "BG-25[1]/BG-DEX-01[2]/".
        for (std::size_t i = 0; i < l.sub_lines.size(); ++i) line(indexed(path, "BG-DEX-01", i), l.sub_lines[i]);
    }

    // The VAT point date code comes from two code lists: UBL writes UNTDID 2005 (3, 35, 432),
    // CII UNTDID 2475 (5, 29, 72) for the same three meanings.
    std::string vat_point_code(const std::string& code) const {
        // Codes of other syntaxes pass through untouched. Translating them too would turn a "5" in
        // a UBL invoice into "3" and hide a real difference.
        if (syntax_ != Syntax::Cii && syntax_ != Syntax::Zugferd1) return code;
        static const std::map<std::string, std::string> TO_2005{{"5", "3"}, {"29", "35"}, {"72", "432"}};
        auto it = TO_2005.find(code);
        // A code outside the table is listed as written: "29" from CII becomes "35", while "99"
        // stays "99".
        return it == TO_2005.end() ? code : it->second;
    }

    // Positions count from 1 and the result ends in a slash, ready for a term or a further group:
    // "", "BG-25" and 0 give "BG-25[1]/".
    static std::string indexed(const std::string& path, const char* term, std::size_t i) {
        return path + term + "[" + std::to_string(i + 1) + "]/";
    }

    // Nothing is put between path and term, so the path must be empty or end in a slash.
    // pairs_test.cpp cuts the term off at the first " = ", which therefore must not occur in a
    // path or term.
    void emit(const std::string& path, const std::string& term, const std::string& value) {
        lines.push_back(path + term + " = " + value);
    }

private:
    Syntax syntax_;
};

}  // namespace

namespace {

Dumper run(const Invoice& inv) {
    Dumper d(inv.syntax);
    d.text("", inv.number);
    d.date("", inv.issue_date);
    d.text("", inv.type_code);
    d.text("", inv.currency_code);
    d.text("", inv.vat_accounting_currency_code);
    d.date("", inv.vat_point_date);
    // text() would list the code untranslated, so its steps are repeated here around
    // vat_point_code. Without the element, value_elements would not report this value as read.
    if (inv.vat_point_date_code.present()) {
        d.emit("", inv.vat_point_date_code.term, d.vat_point_code(inv.vat_point_date_code.text));
        d.elements.push_back(inv.vat_point_date_code.element);
    }
    d.date("", inv.payment_due_date);
    d.text("", inv.buyer_reference);
    d.text("", inv.project_reference);
    d.text("", inv.contract_reference);
    d.text("", inv.purchase_order_reference);
    d.text("", inv.sales_order_reference);
    d.text("", inv.receiving_advice_reference);
    d.text("", inv.despatch_advice_reference);
    d.text("", inv.tender_or_lot_reference);
    d.identifier("", inv.invoiced_object_identifier);
    d.text("", inv.buyer_accounting_reference);
    d.text("", inv.payment_terms);

    for (std::size_t i = 0; i < inv.notes.size(); ++i) {
        const std::string p = Dumper::indexed("", "BG-1", i);
        d.text(p, inv.notes[i].subject_code);
        d.text(p, inv.notes[i].text);
    }
    d.text("BG-2/", inv.process.business_process_type);
    d.text("BG-2/", inv.process.specification_identifier);
    for (std::size_t i = 0; i < inv.preceding_invoices.size(); ++i) {
        const std::string p = Dumper::indexed("", "BG-3", i);
        d.text(p, inv.preceding_invoices[i].reference);
        d.date(p, inv.preceding_invoices[i].issue_date);
    }

    const Seller& s = inv.seller;
    d.text("BG-4/", s.name);
    d.text("BG-4/", s.trading_name);
    for (std::size_t i = 0; i < s.identifiers.size(); ++i)
        d.identifier(Dumper::indexed("BG-4/", "BT-29", i), s.identifiers[i]);
    d.identifier("BG-4/", s.legal_registration_id);
    d.identifier("BG-4/", s.vat_identifier);
    d.identifier("BG-4/", s.tax_registration_id);
    d.text("BG-4/", s.additional_legal_information);
    d.identifier("BG-4/", s.electronic_address);
    d.address("BG-4/", s.address);
    d.contact("BG-4/", s.contact);

    const Buyer& b = inv.buyer;
    d.text("BG-7/", b.name);
    d.text("BG-7/", b.trading_name);
    d.identifier("BG-7/", b.identifier);
    d.identifier("BG-7/", b.legal_registration_id);
    d.identifier("BG-7/", b.vat_identifier);
    d.identifier("BG-7/", b.electronic_address);
    d.address("BG-7/", b.address);
    d.contact("BG-7/", b.contact);

    d.text("BG-10/", inv.payee.name);
    d.identifier("BG-10/", inv.payee.identifier);
    d.identifier("BG-10/", inv.payee.legal_registration_id);

    d.text("BG-11/", inv.tax_representative.name);
    d.identifier("BG-11/", inv.tax_representative.vat_identifier);
    d.address("BG-11/", inv.tax_representative.address);

    d.text("BG-13/", inv.delivery.party_name);
    d.identifier("BG-13/", inv.delivery.location_identifier);
    d.date("BG-13/", inv.delivery.actual_delivery_date);
    d.address("BG-13/", inv.delivery.address);
    // The period brings its own group term, so at document level the path starts empty; line()
    // passes the path of the invoice line instead.
    d.period("", inv.invoicing_period);

    const PaymentInstructions& pay = inv.payment;
    for (std::size_t i = 0; i < pay.means.size(); ++i) {
        const PaymentMeans& m = pay.means[i];
        // Each means of payment gets its own number, with credit transfer and card nested below
        // it, as in "BG-16[2]/BG-17/".
        const std::string p = Dumper::indexed("", "BG-16", i);
        d.text(p, m.type_code);
        d.text(p, m.type_text);
        d.identifier(p + "BG-17/", m.credit_transfer.account_identifier);
        d.text(p + "BG-17/", m.credit_transfer.account_name);
        d.identifier(p + "BG-17/", m.credit_transfer.service_provider_identifier);
        d.text(p + "BG-18/", m.card.primary_account_number);
        d.text(p + "BG-18/", m.card.holder_name);
        d.identifier(p, m.debited_account);
    }
    // Remittance information and direct debit are held once for all means, so their path carries
    // no position.
    d.text("BG-16/", pay.remittance_information);
    d.text("BG-16/BG-19/", pay.direct_debit.mandate_reference);
    d.identifier("BG-16/BG-19/", pay.direct_debit.creditor_identifier);
    d.identifier("BG-16/BG-19/", pay.direct_debit.debited_account);

    for (std::size_t i = 0; i < inv.allowances.size(); ++i)
        d.allowance_charge(Dumper::indexed("", "BG-20", i), inv.allowances[i]);
    for (std::size_t i = 0; i < inv.charges.size(); ++i)
        d.allowance_charge(Dumper::indexed("", "BG-21", i), inv.charges[i]);

    const DocumentTotals& t = inv.totals;
    // Pointers spare copying the amounts. The sequence here fixes the order of the totals, and
    // absent ones drop out in number().
    for (const Amount* a :
         {&t.line_net_total, &t.allowance_total, &t.charge_total, &t.total_without_vat, &t.vat_total,
          &t.vat_total_accounting, &t.total_with_vat, &t.paid_amount, &t.rounding_amount, &t.amount_due})
        d.amount("BG-22/", *a);

    for (std::size_t i = 0; i < inv.vat_breakdowns.size(); ++i) {
        const VatBreakdown& v = inv.vat_breakdowns[i];
        const std::string p = Dumper::indexed("", "BG-23", i);
        d.amount(p, v.taxable_amount);
        d.amount(p, v.tax_amount);
        d.text(p, v.category_code);
        d.number(p, v.rate);
        d.text(p, v.exemption_reason);
        d.text(p, v.exemption_reason_code);
    }
    for (std::size_t i = 0; i < inv.documents.size(); ++i) {
        const SupportingDocument& doc = inv.documents[i];
        const std::string p = Dumper::indexed("", "BG-24", i);
        d.identifier(p, doc.reference);
        d.text(p, doc.description);
        d.text(p, doc.external_location);
        d.text(p, doc.attachment);
        // MIME code and file name are attributes of the attachment and are listed only along with
        // its content, which goes into its line in full.
        if (doc.attachment.present()) {
            d.attribute(p, doc.attachment.mime_code);
            d.attribute(p, doc.attachment.filename);
        }
    }
    for (std::size_t i = 0; i < inv.lines.size(); ++i) d.line(Dumper::indexed("", "BG-25", i), inv.lines[i]);
    for (std::size_t i = 0; i < inv.third_party_payments.size(); ++i) {
        const ThirdPartyPayment& p = inv.third_party_payments[i];
        const std::string path = Dumper::indexed("", "BG-DEX-09", i);
        d.text(path, p.type);
        d.amount(path, p.amount);
        d.text(path, p.description);
    }
    return d;
}

}  // namespace

// lines is a member of a temporary, so the vector is moved out and not copied.
std::vector<std::string> dump(const Invoice& invoice) {
    return run(invoice).lines;
}

// Elements come in walk order, attributes adding none of their own. The coverage test marks them
// by index(), so neither order nor repeats matter there.
std::vector<reader::Element> value_elements(const Invoice& invoice) {
    return run(invoice).elements;
}

}  // namespace kolvaro::model::test
