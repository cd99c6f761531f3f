// The VAT category and split-payment rules over a CII invoice, as the CII binding reads them:
// category codes compared as written, the breakdown rules per breakdown, the identifiers per
// line, allowance or charge, the parties' identifiers told apart by their schemeID (VA, FC), and
// the taxable amount compared with the sums rounded to cents.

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

// ram:CategoryCode = 'X'
bool has_code(Element tax, std::string_view code) {
    // A tax may carry several category codes and one match is enough. A tax without any code
    // matches nothing, neither here nor in has_other_code, so the two functions are not opposites
    // of each other.
    for (Element c : kids(tax, "ram:CategoryCode"))
        if (c.text() == code) return true;
    return false;
}

// ram:CategoryCode != 'X'
bool has_other_code(Element tax, std::string_view code, std::string* found = nullptr) {
    for (Element c : kids(tax, "ram:CategoryCode"))
        if (c.text() != code) {
            // The comparison uses the text as written, but the caller gets the normalized form for
            // its message. The string is left untouched when the function returns false.
            if (found) *found = normalize_space(c.text());
            return true;
        }
    return false;
}

// upper-case(ram:TypeCode) = 'VAT'
bool vat_type(Element tax) {
    return upper_ascii(value(tax, "ram:TypeCode")) == "VAT";
}

// Also called on elements that may be absent. Where presence matters, callers ask absent() or
// is_number() themselves instead of relying on the parsed value.
Decimal decimal_of(Element element) {
    return Decimal::parse(element.text());
}

// Three outcomes matter to the callers: charge, allowance, and no indicator at all. The last must
// stay apart from false, otherwise an entry without an indicator would be taken for an allowance.
std::optional<bool> charge_indicator(Element allowance_charge) {
    Element indicator = kid(kid(allowance_charge, "ram:ChargeIndicator"), "udt:Indicator");
    if (indicator.absent()) return std::nullopt;
    return parse_boolean(indicator.text());
}

// One entry per CategoryTradeTax, so an allowance with two taxes appears twice, each time with the
// same is_charge.
struct AllowanceTax {
    Element tax;  // ram:CategoryTradeTax
    Element allowance_charge;
    std::optional<bool> is_charge;
};

// Filled once by read_document and then passed to the rules as const. The lists differ in reach:
// those marked // hold matches from the whole tree, the others only those on the direct path from
// the root. Swapping one for another changes which invoices a rule reports.
struct Document {
    Element root;
    Element transaction, agreement, delivery, settlement;
    std::vector<Element> lines;                 // SupplyChainTradeTransaction's line items
    std::vector<Element> line_taxes;            // //SpecifiedLineTradeSettlement/ApplicableTradeTax
    std::vector<Element> top_line_taxes;        // the same, of the top level lines only
    std::vector<Element> breakdowns;            // //ApplicableHeaderTradeSettlement/ApplicableTradeTax
    std::vector<Element> all_trade_taxes;       // //ApplicableTradeTax
    std::vector<Element> category_taxes;        // //CategoryTradeTax
    std::vector<AllowanceTax> allowance_taxes;  // //SpecifiedTradeAllowanceCharge/CategoryTradeTax
    std::vector<Element> header_allowance_charges;
    PartyIdentifiers ids;
    std::string currency;
};

// Tells whether the party has an ID whose schemeID passes scheme_ok. The predicate is a plain
// function pointer, so a lambda with captures cannot be passed.
bool tax_registration(Element party, bool (*scheme_ok)(std::string_view), Element* found) {
    for (Element registration : kids(party, "ram:SpecifiedTaxRegistration"))
        for (Element id : kids(registration, "ram:ID"))
            if (scheme_ok(reader::attribute_by_local_name(id, "schemeID"))) {
                // An element found earlier is kept. This lets a caller go through several parties
                // with the same pointer and end up with the first match.
                if (found && found->absent()) *found = id;
                return true;
            }
    return false;
}

bool scheme_va(std::string_view scheme) {
    return scheme == "VA";
}
bool scheme_va_or_fc(std::string_view scheme) {
    return scheme == "VA" || scheme == "FC";
}

Document read_document(Element root) {
    Document d;
    d.root = root;
    d.transaction = kid(root, "rsm:SupplyChainTradeTransaction");
    d.agreement = kid(d.transaction, "ram:ApplicableHeaderTradeAgreement");
    d.delivery = kid(d.transaction, "ram:ApplicableHeaderTradeDelivery");
    d.settlement = kid(d.transaction, "ram:ApplicableHeaderTradeSettlement");
    d.lines = kids(d.transaction, "ram:IncludedSupplyChainTradeLineItem");
    d.currency = normalize_space(value(d.settlement, "ram:InvoiceCurrencyCode"));

    // Collects the taxes of every line settlement in the tree, including those of lines nested in
    // other lines. The next loop walks from the top level lines instead. The first list feeds the
    // count in breakdown_rule, the second the checks in use_rules.
    for (Element s : all(root, "ram:SpecifiedLineTradeSettlement"))
        for (Element tax : kids(s, "ram:ApplicableTradeTax")) d.line_taxes.push_back(tax);
    for (Element line : d.lines)
        for (Element s : kids(line, "ram:SpecifiedLineTradeSettlement"))
            for (Element tax : kids(s, "ram:ApplicableTradeTax")) d.top_line_taxes.push_back(tax);
    for (Element s : all(root, "ram:ApplicableHeaderTradeSettlement"))
        for (Element tax : kids(s, "ram:ApplicableTradeTax")) d.breakdowns.push_back(tax);
    d.all_trade_taxes = all(root, "ram:ApplicableTradeTax");
    d.category_taxes = all(root, "ram:CategoryTradeTax");
    // Takes allowances and charges at every level, since the identifier and rate rules apply to
    // line level ones too. The amounts are summed from header_allowance_charges, which holds the
    // settlement's own children only.
    for (Element ac : all(root, "ram:SpecifiedTradeAllowanceCharge"))
        for (Element tax : kids(ac, "ram:CategoryTradeTax"))
            d.allowance_taxes.push_back({tax, ac, charge_indicator(ac)});
    d.header_allowance_charges = kids(d.settlement, "ram:SpecifiedTradeAllowanceCharge");

    Element seller = kid(d.agreement, "ram:SellerTradeParty");
    // The seller is looked up twice: seller_any accepts VA or FC, seller_vat only VA. A seller
    // with just an FC number therefore has seller_any set and seller_vat unset, and
    // identifiers_satisfied receives both answers.
    d.ids.seller_any = tax_registration(seller, scheme_va_or_fc, nullptr);
    d.ids.seller_vat = tax_registration(seller, scheme_va, &d.ids.seller_vat_element);
    d.ids.representative_vat = tax_registration(kid(d.agreement, "ram:SellerTaxRepresentativeTradeParty"), scheme_va,
                                                &d.ids.representative_vat_element);
    // Buyers are taken from the whole document and their answers are joined with "or". Once
    // buyer_vat is true the lookup is skipped for later buyers, while the legal organization is
    // still examined for each.
    for (Element buyer : all(root, "ram:BuyerTradeParty")) {
        d.ids.buyer_vat = d.ids.buyer_vat || tax_registration(buyer, scheme_va, &d.ids.buyer_vat_element);
        for (Element legal : kids(buyer, "ram:SpecifiedLegalOrganization"))
            if (!kid(legal, "ram:ID").absent()) d.ids.buyer_legal = true;
    }
    // The binding reads IC, G and O's seller anywhere in the document; the same party in practice.
    return d;
}

// Counts tax elements, not codes: a tax that repeats the same code counts once.
std::size_t count_code(const std::vector<Element>& taxes, std::string_view code) {
    std::size_t n = 0;
    for (Element tax : taxes)
        if (has_code(tax, code)) ++n;
    return n;
}

// Without a match the result is an absent Element, which the caller has to test before using it as
// a location.
Element first_with_code(const std::vector<Element>& taxes, std::string_view code) {
    for (Element tax : taxes)
        if (has_code(tax, code)) return tax;
    return {};
}

// --- -01 ---------------------------------------------------------------------------------

void breakdown_rule(const Document& d, const Category& c, Reporter& reporter) {
    // Line and allowance counts cover the whole document and ignore the tax type code, unlike
    // use_rules, which asks for VAT.
    const std::size_t lines = count_code(d.line_taxes, c.code);
    const std::size_t breakdowns = count_code(d.breakdowns, c.code);
    const std::size_t allowances = count_code(d.category_taxes, c.code);
    bool ok = true;
    if (c.rated) {
        // The binding counts a line or an allowance together with the breakdowns; two lines of the
        // category therefore pass without a breakdown.
        ok = (lines + breakdowns >= 2 || lines == 0) && (allowances + breakdowns >= 2 || allowances == 0);
    } else if (c.code == "O") {
        // O may be used without a breakdown. Once there is one, it must be the only one and
        // something must use it: two O breakdowns fail, and so does a single one with no O line,
        // allowance or charge.
        ok = breakdowns == 0 || (breakdowns == 1 && (lines > 0 || allowances > 0));
    } else {
        // All or nothing: either the category appears nowhere, or it has exactly one breakdown and
        // at least one use. Three E lines with one E breakdown pass; the same lines with none or
        // two fail.
        ok = (breakdowns == 0 && lines == 0 && allowances == 0) || (breakdowns == 1 && (lines > 0 || allowances > 0));
    }
    if (ok) return;
    // The location follows the cause: surplus breakdowns point at the first of them, a missing
    // breakdown at the first use, and a breakdown nobody uses at itself.
    Element at = breakdowns > 1   ? first_with_code(d.breakdowns, c.code)
                 : lines > 0      ? first_with_code(d.line_taxes, c.code)
                 : allowances > 0 ? first_with_code(d.category_taxes, c.code)
                                  : first_with_code(d.breakdowns, c.code);
    reporter.breakdown_count(c, lines + allowances, breakdowns, at.absent() ? d.root : at);
}

// --- -02…-07, per line, allowance and charge ------------------------------------------------

void check_use(const Document& d, const Category& c, Place place, Element tax, Reporter& reporter) {
    // The identifiers belong to the document, but the check runs for each tax, so a missing seller
    // identifier is reported at every line, allowance and charge of the category.
    if (!identifiers_satisfied(c.identifiers, d.ids)) reporter.identifiers(c, place, d.ids, tax);
    Element percent = kid(tax, "ram:RateApplicablePercent");
    const Decimal rate = decimal_of(percent);
    // Presence is passed beside the value because a rate rule may have to tell a missing percent
    // from a zero one. The report likewise gets no text, rather than an empty text, when the
    // element is missing.
    if (!rate_satisfied(c.line_rate_cii, !percent.absent(), rate)) {
        std::optional<std::string> text;
        if (!percent.absent()) text = std::string(percent.text());
        reporter.rate(c, place, c.line_rate_cii, text, percent.absent() ? tax : percent);
    }
}

void use_rules(const Document& d, const Category& c, Reporter& reporter) {
    for (Element tax : d.top_line_taxes)
        if (has_code(tax, c.code) && vat_type(tax)) check_use(d, c, Place::line, tax, reporter);
    // The bare at.is_charge asks whether an indicator was read, not whether it is true; its value
    // is taken below by dereferencing. Entries without an indicator are skipped, as they could be
    // placed under neither allowance nor charge.
    for (const AllowanceTax& at : d.allowance_taxes)
        if (at.is_charge && has_code(at.tax, c.code) && vat_type(at.tax))
            check_use(d, c, *at.is_charge ? Place::charge : Place::allowance, at.tax, reporter);
}

// --- -08…-10, per breakdown ------------------------------------------------------------------

// round(sum(...) * 100) div 100 of the top level lines' net amounts of the category, at `rate`
// when given.
Decimal line_sum(const Document& d, std::string_view code, const Decimal* rate) {
    Decimal sum = Decimal::from_integer(0);
    for (Element line : d.lines)
        for (Element s : kids(line, "ram:SpecifiedLineTradeSettlement")) {
            // The code and the rate are matched separately over all taxes of the settlement, and
            // without a given rate the second condition holds from the start. The amounts are
            // added after the loop, so a settlement with two matching taxes is still counted once.
            bool code_match = false, rate_match = rate == nullptr;
            for (Element tax : kids(s, "ram:ApplicableTradeTax")) {
                if (has_code(tax, code)) code_match = true;
                if (rate && decimal_of(kid(tax, "ram:RateApplicablePercent")) == *rate) rate_match = true;
            }
            if (!code_match || !rate_match) continue;
            for (Element summation : kids(s, "ram:SpecifiedTradeSettlementLineMonetarySummation"))
                for (Element amount : kids(summation, "ram:LineTotalAmount")) sum = sum + decimal_of(amount);
        }
    // Rounding comes after the addition. Two lines of 10.004 give 20.008 and so 20.01, whereas
    // rounding each line first would give 20.00.
    return sum.round_xpath(2);
}

Decimal allowance_sum(const Document& d, bool is_charge, std::string_view code, const Decimal* rate) {
    Decimal sum = Decimal::from_integer(0);
    for (Element ac : d.header_allowance_charges) {
        // Comparing optionals keeps a missing indicator unequal to both true and false, so such an
        // entry enters neither the charges nor the allowances.
        if (charge_indicator(ac) != std::optional<bool>(is_charge)) continue;
        bool code_match = false, rate_match = rate == nullptr;
        for (Element tax : kids(ac, "ram:CategoryTradeTax")) {
            if (has_code(tax, code)) code_match = true;
            if (rate && decimal_of(kid(tax, "ram:RateApplicablePercent")) == *rate) rate_match = true;
        }
        if (!code_match || !rate_match) continue;
        Element amount = kid(ac, "ram:ActualAmount");
        if (!amount.absent()) sum = sum + decimal_of(amount);
    }
    return sum.round_xpath(2);
}

// Each of the three sums is already rounded when they are combined. Lines of 100.004, charges of
// 10.004 and allowances of 5.006 give 100.00 + 10.00 - 5.01 = 104.99, while rounding only at the
// end would give 105.00.
Decimal computed_taxable(const Document& d, std::string_view code, const Decimal* rate) {
    return line_sum(d, code, rate) + allowance_sum(d, true, code, rate) - allowance_sum(d, false, code, rate);
}

// Both bounds are strict. For a declared 100.00 a computed 100.99 passes, but 101.00 and 99.00 do
// not.
bool within_one(const Decimal& declared, const Decimal& computed) {
    const Decimal one = Decimal::from_integer(1);
    return declared - one < computed && declared + one > computed;
}

std::string currency_of(Element amount, const Document& d) {
    std::string currency = normalize_space(reader::attribute_by_local_name(amount, "currencyID"));
    return currency.empty() ? d.currency : currency;
}

// Which breakdowns each category's rules look at: S and Z every one with the code, the other
// unrated ones (and IGIC, IPSI) only under the VAT type code.
bool breakdown_in_scope(const Category& c, Element tax) {
    if (!has_code(tax, c.code)) return false;
    return c.code == "S" || c.code == "Z" || vat_type(tax);
}

void breakdown_rules(const Document& d, const Category& c, Reporter& reporter) {
    for (Element tax : d.breakdowns) {
        if (!breakdown_in_scope(c, tax)) continue;
        Element basis_element = kid(tax, "ram:BasisAmount");
        Element calculated_element = kid(tax, "ram:CalculatedAmount");
        Element percent = kid(tax, "ram:RateApplicablePercent");
        const Decimal basis = decimal_of(basis_element);
        const Decimal calculated = decimal_of(calculated_element);
        const std::string currency = currency_of(basis_element, d);
        // A missing amount has no place of its own to point at, so the report falls back to the
        // breakdown that should hold it.
        const Element basis_at = basis_element.absent() ? tax : basis_element;
        const Element calculated_at = calculated_element.absent() ? tax : calculated_element;

        if (c.code == "S") {
            // -08 per rate, exactly against the rounded sums; -09 within one unit.
            const Decimal rate = decimal_of(percent);
            // Without a numeric rate there is no group of lines to sum, so the comparison is left
            // out. The tax amount check below still runs and reports amounts that are not numbers.
            if (!percent.absent() && rate.is_number()) {
                const Decimal computed = computed_taxable(d, c.code, &rate);
                if (!(basis == computed))
                    reporter.taxable_amount(c, percent.text(), basis_element.text(), computed, currency, true,
                                            basis_at);
            }
            // Works on magnitudes so that credit amounts pass like ordinary ones. A basis of
            // -200.00 at 19 gives 200.00 * 0.19 = 38.00; a calculated amount of -37.50 is
            // accepted, one of -39.00 is reported.
            const Decimal expected = (basis.abs() * rate.shifted(-2)).round_xpath(2);
            if (!(calculated.is_number() && expected.is_number() && within_one(calculated.abs(), expected)))
                reporter.tax_amount_rated(c, percent.text(), basis_element.text(), calculated_element.text(), expected,
                                          currency, calculated_at);
        } else if (!c.rated) {
            // -08: O exactly, the others within one unit; -09 zero.
            const Decimal computed = computed_taxable(d, c.code, nullptr);
            const bool ok = c.code == "O" ? basis == computed : within_one(basis, computed);
            if (!ok) reporter.taxable_amount(c, {}, basis_element.text(), computed, currency, true, basis_at);
            if (!(calculated == Decimal::from_integer(0)))
                reporter.tax_amount_zero(c, calculated_element.text(), currency, calculated_at);
        }
        // IGIC and IPSI: the binding's -08 reads the rate beside the breakdown, where there is
        // none, and its -09 is left to BR-CO-17; only -10 remains.

        Element reason = kid(tax, "ram:ExemptionReason");
        Element reason_code = kid(tax, "ram:ExemptionReasonCode");
        const bool has_reason = !reason.absent() || !reason_code.absent();
        // Works both ways: a category that needs a reason is reported without one, and a category
        // that must not have one is reported with it. Either the text or the code counts as a
        // reason.
        if (has_reason != c.exemption_required)
            reporter.exemption(c, reason.text(), reason_code.text(),
                               has_reason ? (reason.absent() ? reason_code : reason) : tax);

        if (c.code == "K") {
            Element event = kid(d.delivery, "ram:ActualDeliverySupplyChainEvent");
            const bool date = !kid(kid(event, "ram:OccurrenceDateTime"), "udt:DateTimeString").absent();
            // The period is read from the settlement that contains this breakdown. A start or an
            // end alone is enough, and only the presence of the elements is tested, not their
            // content.
            Element period = kid(tax.parent(), "ram:BillingSpecifiedPeriod");
            const bool in_period =
                !kid(period, "ram:StartDateTime").absent() || !kid(period, "ram:EndDateTime").absent();
            if (!date && !in_period) reporter.intra_community_delivery_date(tax);
            Element country =
                kid(kid(kid(d.delivery, "ram:ShipToTradeParty"), "ram:PostalTradeAddress"), "ram:CountryID");
            if (country.absent()) reporter.intra_community_country(tax);
        }
        if (c.code == "O") {
            std::string other;
            // Looks at every trade tax in the document, lines and breakdowns alike, without asking
            // for the VAT type. The first code other than O settles both rule numbers, hence one
            // location for the two reports.
            for (Element t : d.all_trade_taxes)
                if (has_other_code(t, "O", &other)) {
                    reporter.not_subject_mixed(11, other, t);
                    reporter.not_subject_mixed(12, other, t);
                    break;
                }
            for (Element t : d.category_taxes)
                if (has_other_code(t, "O", &other)) {
                    reporter.not_subject_mixed(13, other, t);
                    reporter.not_subject_mixed(14, other, t);
                    break;
                }
        }
    }
}

void split_payment_rules(const Document& d, Reporter& reporter) {
    Element b_at, s_at;
    // One pass over all category codes remembers the first B and the first S, wherever they stand.
    // Without a B neither rule applies.
    for (Element code : all(d.root, "ram:CategoryCode")) {
        if (b_at.absent() && code.text() == "B") b_at = code;
        if (s_at.absent() && code.text() == "S") s_at = code;
    }
    if (b_at.absent()) return;
    // Every country code in the document counts, not just those of the parties. The first one that
    // differs from IT is reported and ends the search.
    for (Element country : all(d.root, "ram:CountryID"))
        if (country.text() != "IT") {
            reporter.split_payment_country(normalize_space(country.text()), country);
            break;
        }
    if (!s_at.absent()) reporter.split_payment_with_standard(b_at);
}

}  // namespace

void run_cii(Element root, Reporter& reporter) {
    const Document d = read_document(root);
    // Each category in the table gets all three rule groups before the next one starts, so the
    // reports come out grouped by category. Split payment concerns the document as a whole and
    // runs once.
    for (const Category& c : categories()) {
        breakdown_rule(d, c, reporter);
        use_rules(d, c, reporter);
        breakdown_rules(d, c, reporter);
    }
    split_payment_rules(d, reporter);
}

}  // namespace kolvaro::checks::vat
