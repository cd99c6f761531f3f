// The VAT category and split-payment rules over a UBL Invoice or CreditNote, as the UBL binding
// reads them: category codes compared after normalize-space, mostly only under the VAT tax
// scheme (case-insensitive), the breakdown's taxable amount of the rated categories within ±1
// per rate and of the others exactly, the tax amount of the rated ones within ±1.

#include <algorithm>
#include <functional>

#include "checks/rules_vat.hpp"
#include "checks/xml_names.hpp"

namespace kolvaro::checks::vat {

namespace {

using model::Decimal;
using reader::Element;

using xml::all;
using xml::kid;
using xml::kids;
using xml::normalize_space;
using xml::parse_boolean;
using xml::upper_ascii;
using xml::value;

// cac:TaxScheme/normalize-space(upper-case(cbc:ID)) = 'VAT'
bool vat_scheme(Element tax_category) {
    // Also used on a cac:PartyTaxScheme, which has the same cac:TaxScheme child. Both case and
    // surrounding blanks are ignored, so " vat " counts as VAT.
    for (Element scheme : kids(tax_category, "cac:TaxScheme"))
        for (Element id : kids(scheme, "cbc:ID"))
            if (normalize_space(upper_ascii(std::string(id.text()))) == "VAT") return true;
    return false;
}

// normalize-space(cbc:ID)
std::string code_of(Element tax_category) {
    // Most rules compare this form, in which " S " equals "S". Those that must see the code as
    // written use code_is_raw, where the two differ; the choice between them decides whether a
    // padded code is found.
    return normalize_space(value(tax_category, "cbc:ID"));
}

// cbc:ID = 'X', as written
bool code_is_raw(Element tax_category, std::string_view code) {
    for (Element id : kids(tax_category, "cbc:ID"))
        if (id.text() == code) return true;
    return false;
}

// No indicator gives no value rather than false, so that such an entry is not mistaken for an
// allowance.
std::optional<bool> charge_indicator(Element allowance_charge) {
    Element indicator = kid(allowance_charge, "cbc:ChargeIndicator");
    if (indicator.absent()) return std::nullopt;
    return parse_boolean(indicator.text());
}

Decimal decimal_of(Element element) {
    return Decimal::parse(element.text());
}

// Keeps a category together with what the filters and amount checks need to know about its
// surroundings. The rules pass around pointers to these entries instead of copies.
struct TaxCategoryRef {
    Element element;                // the cac:TaxCategory / cac:ClassifiedTaxCategory
    Element owner;                  // its AllowanceCharge, line or TaxSubtotal
    // Empty for categories of lines and breakdowns, and also for an allowance or charge that lacks
    // its indicator. Filters that ask for a charge or an allowance therefore skip all of these.
    std::optional<bool> is_charge;  // allowances and charges only
    bool document_level = false;    // an allowance or charge of the document, not of a line
};

// Built once per run and left unchanged afterwards. select returns pointers into these vectors, so
// the object has to outlive the results, and nothing may be added to the lists while they are in
// use.
struct Document {
    Element root;
    std::vector<Element> invoice_lines, credit_note_lines;    // top level
    std::vector<Element> document_allowance_charges;          // top level
    // Overlaps with the next two lists: a category of a breakdown or an allowance is in here as
    // well, so adding up their sizes would count it twice.
    std::vector<TaxCategoryRef> all_tax_categories;           // //cac:TaxCategory
    std::vector<TaxCategoryRef> allowance_charge_categories;  // //cac:AllowanceCharge/cac:TaxCategory
    // Only totals directly under the root count as breakdowns.
    std::vector<TaxCategoryRef> breakdown_categories;         // TaxTotal/TaxSubtotal/TaxCategory
    std::vector<TaxCategoryRef> classified;                   // //cac:ClassifiedTaxCategory
    std::vector<TaxCategoryRef> line_classified;              // (InvoiceLine|CreditNoteLine)/Item/ClassifiedTaxCategory
    PartyIdentifiers ids;
    std::string currency;
};

// Looks for a company ID among the party's tax schemes, under VAT only if asked. A scheme without
// an ID does not end the search; the next one is tried.
bool party_tax_company_id(Element party, bool vat_only, Element* found = nullptr) {
    for (Element scheme : kids(party, "cac:PartyTaxScheme")) {
        if (vat_only && !vat_scheme(scheme)) continue;
        Element id = kid(scheme, "cbc:CompanyID");
        if (!id.absent()) {
            // Overwrites whatever was there, so callers that go through several parties stop
            // asking after the first success. Without that guard a later party would replace the
            // element reported as the first one.
            if (found) *found = id;
            return true;
        }
    }
    return false;
}

Document read_document(Element root) {
    Document d;
    d.root = root;
    d.invoice_lines = kids(root, "cac:InvoiceLine");
    d.credit_note_lines = kids(root, "cac:CreditNoteLine");
    d.document_allowance_charges = kids(root, "cac:AllowanceCharge");
    d.currency = normalize_space(value(root, "cbc:DocumentCurrencyCode"));

    for (Element tc : all(root, "cac:TaxCategory"))
        d.all_tax_categories.push_back({tc, tc.parent(), std::nullopt, false});
    // Finds allowances and charges at every depth. Those whose parent is the root are marked as
    // document level; the ones inside a line, for instance, are not, though they stay in the same
    // list.
    for (Element ac : all(root, "cac:AllowanceCharge"))
        for (Element tc : kids(ac, "cac:TaxCategory"))
            d.allowance_charge_categories.push_back({tc, ac, charge_indicator(ac), ac.parent() == root});
    for (Element total : kids(root, "cac:TaxTotal"))
        for (Element subtotal : kids(total, "cac:TaxSubtotal"))
            for (Element tc : kids(subtotal, "cac:TaxCategory"))
                d.breakdown_categories.push_back({tc, subtotal, std::nullopt, false});
    // The owner is two levels up because the category sits in a cac:Item, whose parent is the
    // line.
    for (Element ctc : all(root, "cac:ClassifiedTaxCategory"))
        d.classified.push_back({ctc, ctc.parent().parent(), std::nullopt, false});
    // Goes through invoice and credit note lines alike, but only along the direct path line, item,
    // category. Categories of lines nested in other lines are found in classified and not here.
    for (const auto* lines : {&d.invoice_lines, &d.credit_note_lines})
        for (Element line : *lines)
            for (Element item : kids(line, "cac:Item"))
                for (Element ctc : kids(item, "cac:ClassifiedTaxCategory"))
                    d.line_classified.push_back({ctc, line, std::nullopt, false});

    for (Element supplier : all(root, "cac:AccountingSupplierParty"))
        for (Element party : kids(supplier, "cac:Party")) {
            // seller_any accepts a company ID under any tax scheme, seller_vat only one under VAT.
            // A supplier registered solely under another scheme sets the first and not the second.
            d.ids.seller_any = d.ids.seller_any || party_tax_company_id(party, false);
            if (!d.ids.seller_vat) d.ids.seller_vat = party_tax_company_id(party, true, &d.ids.seller_vat_element);
        }
    // The representative element is itself the party, so there is no cac:Party step as for
    // supplier and customer.
    for (Element representative : all(root, "cac:TaxRepresentativeParty"))
        if (!d.ids.representative_vat)
            d.ids.representative_vat = party_tax_company_id(representative, true, &d.ids.representative_vat_element);
    for (Element customer : all(root, "cac:AccountingCustomerParty"))
        for (Element party : kids(customer, "cac:Party")) {
            if (!d.ids.buyer_vat) d.ids.buyer_vat = party_tax_company_id(party, true, &d.ids.buyer_vat_element);
            for (Element legal : kids(party, "cac:PartyLegalEntity"))
                if (!kid(legal, "cbc:CompanyID").absent()) d.ids.buyer_legal = true;
        }
    return d;
}

using Filter = std::function<bool(const TaxCategoryRef&)>;

// Returns pointers to the matching entries in the order of the list, so front() is the first
// match. They point into refs and become invalid if that vector changes or goes away.
std::vector<const TaxCategoryRef*> select(const std::vector<TaxCategoryRef>& refs, const Filter& keep) {
    std::vector<const TaxCategoryRef*> out;
    for (const TaxCategoryRef& ref : refs)
        if (keep(ref)) out.push_back(&ref);
    return out;
}

Filter with_code(std::string_view code, bool vat_only) {
    // The code is copied into the lambda so that the filter does not depend on the lifetime of the
    // caller's string.
    return [code = std::string(code), vat_only](const TaxCategoryRef& ref) {
        return code_of(ref.element) == code && (!vat_only || vat_scheme(ref.element));
    };
}

Filter allowance_with_code(std::string_view code, bool is_charge, bool vat_only, bool document_level_only = false) {
    return [code = std::string(code), is_charge, vat_only, document_level_only](const TaxCategoryRef& ref) {
        // Entries without an indicator match neither value of is_charge and so fall out of both
        // the allowance and the charge rules.
        if (ref.is_charge != std::optional<bool>(is_charge)) return false;
        if (document_level_only && !ref.document_level) return false;
        return code_of(ref.element) == code && (!vat_only || vat_scheme(ref.element));
    };
}

// The element is returned by value, which makes it fine to pass the temporary result of select.
Element first_or(const std::vector<const TaxCategoryRef*>& refs, Element fallback) {
    return refs.empty() ? fallback : refs.front()->element;
}

// --- -01 ---------------------------------------------------------------------------------

void breakdown_rule(const Document& d, const Category& c, Reporter& reporter) {
    const std::string code(c.code);
    if (c.rated) {
        // S counts every scheme; IGIC and IPSI only VAT. Having uses, the breakdown needs at
        // least one; without uses, none.
        const bool vat_only = c.code != "S";
        // Uses are counted over the whole document: allowances and charges at every level, and the
        // classified categories of all lines, nested ones included.
        const auto uses_ac = select(d.allowance_charge_categories, with_code(code, vat_only));
        const auto uses_ctc = select(d.classified, with_code(code, vat_only));
        const std::size_t uses = uses_ac.size() + uses_ctc.size();
        std::size_t present = 0;
        if (c.code == "S") {
            present = select(d.breakdown_categories, with_code(code, false)).size();
        } else {
            // To satisfy a use, the breakdown must carry the code as written, and L is accepted
            // under any scheme. The test for stray breakdowns below compares the normalized code
            // under VAT, so the two counts can differ for the same document.
            present = select(d.breakdown_categories, [&](const TaxCategoryRef& ref) {
                          return code_is_raw(ref.element, code) && (c.code == "L" || vat_scheme(ref.element));
                      }).size();
        }
        const std::size_t absent_check = select(d.breakdown_categories, with_code(code, vat_only)).size();
        // Two ways to pass: used and present, or unused and not present. One S line with three S
        // breakdowns passes, since no upper limit applies here; an S breakdown that nothing uses
        // fails.
        const bool ok = (uses > 0 && present > 0) || (uses == 0 && absent_check == 0);
        if (!ok) {
            // A missing breakdown is reported at the first line that uses the category, or else at
            // the first allowance or charge. With no uses the stray breakdown itself is the
            // location, and its count is the one reported.
            Element at = !uses_ctc.empty() ? uses_ctc.front()->element : first_or(uses_ac, d.root);
            if (uses == 0) at = first_or(select(d.breakdown_categories, with_code(code, vat_only)), d.root);
            reporter.breakdown_count(c, uses, uses == 0 ? absent_check : present, at);
        }
        return;
    }
    // The others: used anywhere (the breakdown itself included) means exactly one breakdown.
    const auto any_tc = select(d.all_tax_categories, with_code(code, true));
    const auto any_ctc = select(d.classified, with_code(code, true));
    if (any_tc.empty() && any_ctc.empty()) return;
    const auto breakdowns = select(d.breakdown_categories, with_code(code, true));
    if (breakdowns.size() == 1) return;
    // For the report, uses are counted again without the breakdowns, which any_tc would have
    // included.
    const std::size_t uses = any_ctc.size() + select(d.allowance_charge_categories, with_code(code, true)).size();
    // With several breakdowns the second is reported, being the first one too many. With none, the
    // location is the first classified line category, or else the first other category found.
    Element at = breakdowns.size() > 1 ? breakdowns[1]->element
                 : !any_ctc.empty()    ? any_ctc.front()->element
                                       : first_or(any_tc, d.root);
    reporter.breakdown_count(c, uses, breakdowns.size(), at);
}

// --- -02…-04 --------------------------------------------------------------------------------

void identifier_rules(const Document& d, const Category& c, Reporter& reporter) {
    const std::string code(c.code);
    const bool satisfied = identifiers_satisfied(c.identifiers, d.ids);
    // Lines: the binding's escape clause for S counts lines under any scheme, so an S line
    // outside the VAT scheme fails even with identifiers present.
    const auto vat_lines = select(d.classified, with_code(code, true));
    const auto any_lines = select(d.classified, with_code(code, false));
    const bool line_fails =
        c.code == "S" ? !any_lines.empty() && (!satisfied || vat_lines.empty()) : !vat_lines.empty() && !satisfied;
    // Reported once for all lines, at the first one. front() is valid here because vat_lines is a
    // subset of any_lines, so either way of failing implies that any_lines is not empty.
    if (line_fails) reporter.identifiers(c, Place::line, d.ids, any_lines.front()->element);
    if (satisfied) return;
    // For O only the document's own allowances and charges are examined; for the other categories
    // those inside lines count as well.
    const bool document_only = c.code == "O";
    for (bool is_charge : {false, true}) {
        const auto uses =
            select(d.allowance_charge_categories, allowance_with_code(code, is_charge, true, document_only));
        if (!uses.empty())
            reporter.identifiers(c, is_charge ? Place::charge : Place::allowance, d.ids, uses.front()->element);
    }
}

// --- -05…-07 --------------------------------------------------------------------------------

void check_rate(const Category& c, Place place, RateRule rule, Element tax_category, Reporter& reporter) {
    // The rule gets presence and value separately, since a missing percent and a percent of zero
    // can be judged differently. A missing one is reported at the category, without a text.
    Element percent = kid(tax_category, "cbc:Percent");
    const Decimal rate = decimal_of(percent);
    if (rate_satisfied(rule, !percent.absent(), rate)) return;
    std::optional<std::string> text;
    if (!percent.absent()) text = std::string(percent.text());
    reporter.rate(c, place, rule, text, percent.absent() ? tax_category : percent);
}

void rate_rules(const Document& d, const Category& c, Reporter& reporter) {
    const std::string code(c.code);
    // Unlike the identifier rules this reports each offending category, not just the first. It
    // looks at top level lines only, and the allowances and charges below are held to the same
    // rate rule as the lines.
    for (const TaxCategoryRef* ref : select(d.line_classified, with_code(code, true)))
        check_rate(c, Place::line, c.line_rate_ubl, ref->element, reporter);
    for (bool is_charge : {false, true})
        for (const TaxCategoryRef* ref :
             select(d.allowance_charge_categories, allowance_with_code(code, is_charge, true)))
            check_rate(c, is_charge ? Place::charge : Place::allowance, c.line_rate_ubl, ref->element, reporter);
}

// --- -08…-10 --------------------------------------------------------------------------------

// The sum of the lines' net amounts whose category (any scheme) is `code` and, when given, whose
// rate equals `rate`.
Decimal line_sum(const std::vector<Element>& lines, std::string_view code, const Decimal* rate, bool* any = nullptr) {
    // Adds the amounts as they are, without rounding. The flag behind any is set on a match but
    // not cleared otherwise, so the caller has to start it at false.
    Decimal sum = Decimal::from_integer(0);
    for (Element line : lines) {
        // Code and rate may be matched by different categories of the same line, and a null rate
        // counts as matched from the start. The amount is added after the loops, so a line is
        // counted once however many of its categories match.
        bool code_match = false, rate_match = rate == nullptr;
        for (Element item : kids(line, "cac:Item"))
            for (Element ctc : kids(item, "cac:ClassifiedTaxCategory")) {
                if (code_of(ctc) == code) code_match = true;
                if (rate && decimal_of(kid(ctc, "cbc:Percent")) == *rate) rate_match = true;
            }
        if (!code_match || !rate_match) continue;
        // Set before the amount is looked at: a line at the right rate counts as found even when
        // it has no net amount.
        if (any) *any = true;
        Element amount = kid(line, "cbc:LineExtensionAmount");
        if (!amount.absent()) sum = sum + decimal_of(amount);
    }
    return sum;
}

Decimal allowance_sum(const std::vector<Element>& allowance_charges, bool is_charge, std::string_view code,
                      const Decimal* rate) {
    Decimal sum = Decimal::from_integer(0);
    for (Element ac : allowance_charges) {
        // Charges and allowances are summed in separate calls and the caller applies the sign. An
        // entry without an indicator is unequal to both and goes into neither sum.
        if (charge_indicator(ac) != std::optional<bool>(is_charge)) continue;
        bool code_match = false, rate_match = rate == nullptr;
        for (Element tc : kids(ac, "cac:TaxCategory")) {
            if (code_of(tc) == code) code_match = true;
            if (rate && decimal_of(kid(tc, "cbc:Percent")) == *rate) rate_match = true;
        }
        if (!code_match || !rate_match) continue;
        Element amount = kid(ac, "cbc:Amount");
        if (!amount.absent()) sum = sum + decimal_of(amount);
    }
    return sum;
}

bool within_one(const Decimal& declared, const Decimal& computed) {
    const Decimal one = Decimal::from_integer(1);
    // The limits themselves are excluded. A computed 50.00 accepts a declared 50.99 or 49.01, but
    // not 51.00 or 49.00.
    return declared - one < computed && declared + one > computed;
}

std::string currency_of(Element amount, const Document& d) {
    std::string currency = normalize_space(reader::attribute_by_local_name(amount, "currencyID"));
    // The amount's own currency wins; the document currency stands in when the attribute is
    // missing or blank.
    return currency.empty() ? d.currency : currency;
}

void breakdown_rules(const Document& d, const Category& c, Reporter& reporter) {
    const std::string code(c.code);
    const bool has_invoice_lines = !d.invoice_lines.empty();
    const bool has_credit_lines = !d.credit_note_lines.empty();
    // Only breakdowns under the VAT scheme are checked, each on its own. The amounts come from the
    // subtotal that owns the category, the rate from the category itself.
    for (const TaxCategoryRef* ref : select(d.breakdown_categories, with_code(code, true))) {
        Element tc = ref->element;
        Element subtotal = ref->owner;
        Element taxable_element = kid(subtotal, "cbc:TaxableAmount");
        Element tax_element = kid(subtotal, "cbc:TaxAmount");
        const Decimal taxable = decimal_of(taxable_element);
        const Decimal tax = decimal_of(tax_element);
        const std::string currency = currency_of(taxable_element, d);
        Element percent = kid(tc, "cbc:Percent");

        if (c.rated) {
            // -08, for the rate of this breakdown: some line, allowance or charge at that rate,
            // and the amounts within one unit.
            const Decimal rate = decimal_of(percent);
            if (!percent.absent() && rate.is_number()) {
                // This looks at allowances and charges of every level, whereas the two sums below
                // take those of the document only. One at the same rate inside a line thus counts
                // as evidence for the rate without changing the computed amount.
                bool at_rate_elsewhere = false;
                for (const TaxCategoryRef& ac : d.allowance_charge_categories)
                    if (code_of(ac.element) == code && decimal_of(kid(ac.element, "cbc:Percent")) == rate)
                        at_rate_elsewhere = true;
                const Decimal charges = allowance_sum(d.document_allowance_charges, true, code, &rate);
                const Decimal allowances = allowance_sum(d.document_allowance_charges, false, code, &rate);
                bool invoice_line_at_rate = false, credit_line_at_rate = false;
                // Invoice lines and credit note lines are computed apart, each with the same
                // charges and allowances, and one match is enough. Lines of 100.00 and 50.00 with
                // a charge of 10.00 and an allowance of 5.00 give 155.00; a declared 155.50
                // passes, 156.00 does not.
                const Decimal invoice_computed =
                    line_sum(d.invoice_lines, code, &rate, &invoice_line_at_rate) + charges - allowances;
                const Decimal credit_computed =
                    line_sum(d.credit_note_lines, code, &rate, &credit_line_at_rate) + charges - allowances;
                // Closeness alone is not enough: something must be at this rate. Otherwise a
                // breakdown of 0.50 with no line or allowance behind it would pass against a
                // computed 0.
                const bool ok =
                    ((invoice_line_at_rate || at_rate_elsewhere) && within_one(taxable, invoice_computed)) ||
                    ((credit_line_at_rate || at_rate_elsewhere) && within_one(taxable, credit_computed));
                if (!ok) {
                    const bool lines_at_rate = invoice_line_at_rate || credit_line_at_rate || at_rate_elsewhere;
                    reporter.taxable_amount(c, percent.text(), taxable_element.text(),
                                            has_credit_lines ? credit_computed : invoice_computed, currency,
                                            lines_at_rate, taxable_element.absent() ? subtotal : taxable_element);
                }
            }
            // -09: IGIC and IPSI as the standard rate.
            const Decimal expected = (taxable.abs() * rate.shifted(-2)).round_xpath(2);
            const bool ok = tax.is_number() && expected.is_number() && within_one(tax.abs(), expected);
            if (!ok)
                reporter.tax_amount_rated(c, percent.text(), taxable_element.text(), tax_element.text(), expected,
                                          currency, tax_element.absent() ? subtotal : tax_element);
        } else {
            // -08: exactly, and only where the invoice has lines at all.
            const Decimal charges = allowance_sum(d.document_allowance_charges, true, code, nullptr);
            const Decimal allowances = allowance_sum(d.document_allowance_charges, false, code, nullptr);
            const Decimal invoice_computed = line_sum(d.invoice_lines, code, nullptr) + charges - allowances;
            const Decimal credit_computed = line_sum(d.credit_note_lines, code, nullptr) + charges - allowances;
            // No tolerance here: lines of 150.00 less an allowance of 10.00 require 140.00, and
            // 140.01 is reported. Without top level lines of either kind neither side can hold,
            // even if allowances alone would explain the amount.
            const bool ok =
                (has_invoice_lines && taxable == invoice_computed) || (has_credit_lines && taxable == credit_computed);
            if (!ok)
                reporter.taxable_amount(
                    c, {}, taxable_element.text(), has_credit_lines ? credit_computed : invoice_computed, currency,
                    has_invoice_lines || has_credit_lines, taxable_element.absent() ? subtotal : taxable_element);
            // -09
            if (!(tax == Decimal::from_integer(0)))
                reporter.tax_amount_zero(c, tax_element.text(), currency,
                                         tax_element.absent() ? subtotal : tax_element);
        }

        // -10
        Element reason = kid(tc, "cbc:TaxExemptionReason");
        Element reason_code = kid(tc, "cbc:TaxExemptionReasonCode");
        const bool has_reason = !reason.absent() || !reason_code.absent();
        // Reports a reason that is missing where the category needs it and one that is present
        // where it may not be. Text or code suffices, and the location is the text, else the code,
        // else the category.
        if (has_reason != c.exemption_required)
            reporter.exemption(c, reason.text(), reason_code.text(),
                               has_reason ? (reason.absent() ? reason_code : reason) : tc);
    }
}

// --- the rules of single categories --------------------------------------------------------

void intra_community_rules(const Document& d, Reporter& reporter) {
    const auto breakdowns = select(d.breakdown_categories, with_code("K", true));
    // One breakdown of the category is enough to apply both rules, and each is reported at most
    // once per document, not per breakdown.
    if (breakdowns.empty()) return;
    Element delivery = kid(d.root, "cac:Delivery");
    const std::string_view date = value(delivery, "cbc:ActualDeliveryDate");
    Element period = kid(d.root, "cac:InvoicePeriod");
    // A date of one character or less counts as missing. An invoice period makes up for it as soon
    // as it has a child, whichever that is, so an empty period element does not help.
    if (date.size() <= 1 && period.first_child().absent())
        reporter.intra_community_delivery_date(breakdowns.front()->element);
    Element country =
        kid(kid(kid(kid(delivery, "cac:DeliveryLocation"), "cac:Address"), "cac:Country"), "cbc:IdentificationCode");
    // The same length test as for the date. The report points at the delivery if there is one,
    // since the address belongs there, and otherwise at the first breakdown.
    if (country.text().size() <= 1)
        reporter.intra_community_country(delivery.absent() ? breakdowns.front()->element : delivery);
}

void not_subject_rules(const Document& d, Reporter& reporter) {
    if (select(d.breakdown_categories, with_code("O", true)).empty()) return;
    // Other categories count only under the VAT scheme, so a line taxed under a different scheme
    // may stand beside an O breakdown. Each of the four places is reported once, at its first
    // match.
    auto other = [](const TaxCategoryRef& ref) { return code_of(ref.element) != "O" && vat_scheme(ref.element); };
    if (auto found = select(d.breakdown_categories, other); !found.empty())
        reporter.not_subject_mixed(11, code_of(found.front()->element), found.front()->element);
    if (auto found = select(d.classified, other); !found.empty())
        reporter.not_subject_mixed(12, code_of(found.front()->element), found.front()->element);
    for (bool is_charge : {false, true}) {
        // The filter captures is_charge and other by reference, which works because select has
        // finished with it before the loop moves on.
        auto found = select(d.allowance_charge_categories, [&](const TaxCategoryRef& ref) {
            return ref.is_charge == std::optional<bool>(is_charge) && other(ref);
        });
        if (!found.empty())
            reporter.not_subject_mixed(is_charge ? 14 : 13, code_of(found.front()->element), found.front()->element);
    }
}

void split_payment_rules(const Document& d, Reporter& reporter) {
    auto raw = [](std::string_view code) {
        // Codes are compared as written and under any tax scheme. The lambda keeps only a view of
        // the code, so the text passed in must live as long as the filter; the string literals
        // used here do.
        return [code](const TaxCategoryRef& ref) { return code_is_raw(ref.element, code); };
    };
    const auto b_anywhere = select(d.all_tax_categories, raw("B"));
    const auto b_classified = select(d.classified, raw("B"));
    // The country rule applies as soon as B appears in any tax category or classified category, at
    // any depth.
    if (b_anywhere.empty() && b_classified.empty()) return;
    const Element b_at = !b_classified.empty() ? b_classified.front()->element : b_anywhere.front()->element;
    // All identification codes in the document are examined, whoever they belong to, and the first
    // that is not IT ends the search.
    for (Element code : all(d.root, "cbc:IdentificationCode"))
        if (code.text() != "IT") {
            reporter.split_payment_country(normalize_space(code.text()), code);
            break;
        }
    // BR-B-02 looks at the breakdown, the document level and the lines.
    auto document_level = [&](std::string_view code) {
        return select(d.allowance_charge_categories,
                      [&](const TaxCategoryRef& ref) { return ref.document_level && code_is_raw(ref.element, code); });
    };
    // Narrower than the test at the top: a B on an allowance inside a line triggers the country
    // rule but does not count here. S is looked for in the same three places, so both sides of the
    // comparison have the same reach.
    const bool b =
        !select(d.breakdown_categories, raw("B")).empty() || !document_level("B").empty() || !b_classified.empty();
    const bool s = !select(d.breakdown_categories, raw("S")).empty() || !document_level("S").empty() ||
                   !select(d.classified, raw("S")).empty();
    if (b && s) reporter.split_payment_with_standard(b_at);
}

}  // namespace

void run_ubl(Element root, Reporter& reporter) {
    const Document d = read_document(root);
    // Runs the four groups per category, so reports are grouped by category. The rules tied to K,
    // O and B follow after the loop because they look at the document as a whole and must run
    // once, not once per table entry.
    for (const Category& c : categories()) {
        breakdown_rule(d, c, reporter);
        identifier_rules(d, c, reporter);
        rate_rules(d, c, reporter);
        breakdown_rules(d, c, reporter);
    }
    intra_community_rules(d, reporter);
    not_subject_rules(d, reporter);
    split_payment_rules(d, reporter);
}

}  // namespace kolvaro::checks::vat
