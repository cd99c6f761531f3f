// The core rules about the document totals (BG-22) and the VAT breakdown (BG-23): that each total
// is there, that the totals add up as the official rules compute them (round(x * 100) div 100,
// halves towards positive infinity, the same tolerances), and that amounts have at most two
// decimals.

#include "checks/rules_core_support.hpp"

namespace kolvaro::checks::core {

namespace {

// One value a rule computes with, plus the German name and BT number a message uses for it. The
// element may be absent: not_a_number only reports values that are present, so missing totals have
// to be handled by each rule itself.
struct Term {
    Element element;
    std::string_view name;
    std::string_view term;
};

// Reports every present value that is not a number; true when there was one.
bool unreadable(Run& run, std::string_view rule, std::initializer_list<Term> terms) {
    bool bad = false;
    // The loop does not stop at the first bad value, so a single run names every amount the user
    // has to correct.
    for (const Term& t : terms)
        if (run.not_a_number(rule, t.element, t.name, t.term)) bad = true;
    return bad;
}

// The same test for a list of elements that share one name and term, such as all line net amounts.
bool unreadable_all(Run& run, std::string_view rule, const std::vector<Element>& elements, std::string_view name,
                    std::string_view term) {
    bool bad = false;
    for (Element e : elements)
        if (run.not_a_number(rule, e, name, term)) bad = true;
    return bad;
}

// Starts from zero, so an empty list sums to 0 rather than to something that is not a number.
// Callers run unreadable_all over the same list first and return on a hit, so only numeric
// elements get here.
Decimal sum(const std::vector<Element>& elements) {
    Decimal total = Decimal::from_integer(0);
    for (Element e : elements) total = total + number(e);
    return total;
}

// Needed because a std::string_view cannot be joined to a std::string with + here, and the term
// lists take std::string.
std::string s(std::string_view text) {
    return std::string(text);
}

// The amount elements of these holders.
std::vector<Element> amounts_of(const std::vector<Element>& holders, std::string_view local, bool first_only = false) {
    std::vector<Element> out;
    for (Element holder : holders) {
        for (Element amount : all(holder, local)) {
            out.push_back(amount);
            // Leaves the inner loop only, so first_only means one amount per holder, not one
            // amount overall.
            if (first_only) break;
        }
    }
    return out;
}

// The document-level allowances or charges, read as the totals rules read their indicator
// (a boolean cast in both syntaxes).
std::vector<Element> document_allowance_charges(const Run& run, Element parent, bool charges) {
    // A holder is listed once as soon as one of its indicators reads as the wanted kind. A holder
    // with no indicator, or only unreadable ones, lands in neither the allowance nor the charge
    // list and so adds nothing to either sum.
    std::vector<Element> out;
    const bool ubl = run.ubl();
    for (Element holder : all(parent, ubl ? "AllowanceCharge" : "SpecifiedTradeAllowanceCharge")) {
        bool match = false;
        for (Element indicator : all(holder, "ChargeIndicator")) {
            if (ubl) {
                const Indicator kind = read_indicator(indicator, true);
                if (kind == (charges ? Indicator::charge : Indicator::allowance)) match = true;
            } else {
                // CII nests the value one level deeper, as ChargeIndicator/Indicator, while UBL
                // puts the text straight into ChargeIndicator.
                for (Element value : all(indicator, "Indicator"))
                    if (read_indicator(value, true) == (charges ? Indicator::charge : Indicator::allowance))
                        match = true;
            }
        }
        if (match) out.push_back(holder);
    }
    return out;
}

// --- the totals -------------------------------------------------------------------------------

struct Totals {
    // Messages about a missing total are attached to this element, since there is no total to
    // point at.
    Element holder;  // LegalMonetaryTotal / SpecifiedTradeSettlementHeaderMonetarySummation
    Element line_net, allowances, charges, without_vat, with_vat, paid, rounding, due;
};

// Maps the element names of both syntaxes onto one set of fields, so that the sum rules below can
// be written once. A total that is missing stays an absent element, which the rules test with `if
// (t.x)`; of a repeated total only the first is read.
Totals read_totals(const Run& run, Element holder) {
    Totals t;
    t.holder = holder;
    if (run.ubl()) {
        t.line_net = at(holder, {"LineExtensionAmount"});
        t.allowances = at(holder, {"AllowanceTotalAmount"});
        t.charges = at(holder, {"ChargeTotalAmount"});
        t.without_vat = at(holder, {"TaxExclusiveAmount"});
        t.with_vat = at(holder, {"TaxInclusiveAmount"});
        t.paid = at(holder, {"PrepaidAmount"});
        t.rounding = at(holder, {"PayableRoundingAmount"});
        t.due = at(holder, {"PayableAmount"});
    } else {
        t.line_net = at(holder, {"LineTotalAmount"});
        t.allowances = at(holder, {"AllowanceTotalAmount"});
        t.charges = at(holder, {"ChargeTotalAmount"});
        t.without_vat = at(holder, {"TaxBasisTotalAmount"});
        t.with_vat = at(holder, {"GrandTotalAmount"});
        t.paid = at(holder, {"TotalPrepaidAmount"});
        t.rounding = at(holder, {"RoundingAmount"});
        t.due = at(holder, {"DuePayableAmount"});
    }
    return t;
}

// Tests presence only. A total that is there but holds no number passes here and is reported by
// the sum rules that compute with it.
void required_totals(Run& run, const Totals& t) {
    const struct {
        std::string_view rule;
        Element element;
        // Object of the sentence "Die Rechnungssummen (BG-22) enthalten …", hence the accusative
        // wording in the table.
        std::string_view text;
        std::string_view term;
    } required[] = {
        {"BR-12", t.line_net, "keine Summe der Positionsnettobeträge", "BT-106"},
        {"BR-13", t.without_vat, "keinen Gesamtbetrag ohne Umsatzsteuer", "BT-109"},
        {"BR-14", t.with_vat, "keinen Gesamtbetrag einschließlich Umsatzsteuer", "BT-112"},
        {"BR-15", t.due, "keinen fälligen Zahlungsbetrag", "BT-115"},
    };
    for (const auto& r : required)
        if (!r.element)
            run.fatal(r.rule, "Die Rechnungssummen (BG-22) enthalten " + s(r.text) + " (" + s(r.term) + ").",
                      {s(r.term)}, t.holder);
}

// BR-DEC-13 and BR-DEC-15 are left out of this list because they concern the VAT totals, which
// Totals does not hold; cii_totals judges them separately.
void total_decimals(Run& run, const Totals& t) {
    check_decimals(run, "BR-DEC-09", t.line_net, "Die Summe der Positionsnettobeträge", "BT-106");
    check_decimals(run, "BR-DEC-10", t.allowances, "Die Summe der Nachlässe auf Dokumentebene", "BT-107");
    check_decimals(run, "BR-DEC-11", t.charges, "Die Summe der Zuschläge auf Dokumentebene", "BT-108");
    check_decimals(run, "BR-DEC-12", t.without_vat, "Der Gesamtbetrag ohne Umsatzsteuer", "BT-109");
    check_decimals(run, "BR-DEC-14", t.with_vat, "Der Gesamtbetrag einschließlich Umsatzsteuer", "BT-112");
    check_decimals(run, "BR-DEC-16", t.paid, "Der bereits gezahlte Betrag", "BT-113");
    check_decimals(run, "BR-DEC-17", t.rounding, "Der Rundungsbetrag", "BT-114");
    check_decimals(run, "BR-DEC-18", t.due, "Der fällige Zahlungsbetrag", "BT-115");
}

// BR-CO-10: BT-106 = Σ BT-131.
void line_net_sum(Run& run, const Totals& t, const std::vector<Element>& line_amounts) {
    const std::string_view rule = "BR-CO-10";
    bool bad = unreadable(run, rule, {{t.line_net, "Die Summe der Positionsnettobeträge", "BT-106"}});
    // The call stands to the left of `|| bad` on purpose. The other way round, a bad BT-106 would
    // short-circuit it and the unreadable line amounts would go unreported.
    bad = unreadable_all(run, rule, line_amounts, "Der Nettobetrag einer Position", "BT-131") || bad;
    if (bad) return;
    // Only the sum is rounded, not the parts: lines of 100.005 and 50 give 150.005, which rounds
    // to 150.01, and BT-106 must then equal 150.01 exactly. Without any lines the expected value
    // is 0.
    const Decimal expected = sum(line_amounts).round_xpath();
    // A missing BT-106 always falls through to a finding, even when the lines add up to 0.
    if (t.line_net && number(t.line_net) == expected) return;
    const std::string lines = "die Positionen (BT-131) ergeben zusammen " + run.amount(expected, t.line_net) + ".";
    if (!t.line_net)
        run.fatal(rule, "Die Summe der Positionsnettobeträge (BT-106) fehlt; " + lines, {"BT-106", "BT-131"}, t.holder);
    else
        run.fatal(rule, "Die Summe der Positionsnettobeträge (BT-106) ist " + run.amount(t.line_net) + "; " + lines,
                  {"BT-106", "BT-131"}, t.line_net);
}

// BR-CO-11 / BR-CO-12: BT-107 = Σ BT-92, BT-108 = Σ BT-99.
void allowance_charge_sum(Run& run, const Totals& t, const std::vector<Element>& holders, bool charges) {
    const std::string_view rule = charges ? "BR-CO-12" : "BR-CO-11";
    const Element total = charges ? t.charges : t.allowances;
    const std::string_view total_term = charges ? "BT-108" : "BT-107";
    const std::string_view part_term = charges ? "BT-99" : "BT-92";
    const std::string total_name =
        charges ? "Die Summe der Zuschläge auf Dokumentebene" : "Die Summe der Nachlässe auf Dokumentebene";
    const std::string parts_name = charges ? "die Zuschläge auf Dokumentebene" : "die Nachlässe auf Dokumentebene";
    // UBL adds up every Amount child of a holder, CII only the first ActualAmount of each.
    const std::vector<Element> amounts = amounts_of(holders, run.ubl() ? "Amount" : "ActualAmount", !run.ubl());
    if (!total) {
        // The total may be left out when there is nothing to add up. This branch comes before the
        // number checks, so with a missing total the single amounts are not examined under this
        // rule.
        if (holders.empty()) return;
        run.fatal(rule,
                  total_name + " (" + s(total_term) + ") fehlt, obwohl die Rechnung " + std::to_string(holders.size()) +
                      (charges ? " Zuschläge" : " Nachlässe") + (charges ? " (BG-21)" : " (BG-20)") + " enthält.",
                  {s(total_term), s(part_term)}, t.holder);
        return;
    }
    bool bad = unreadable(run, rule, {{total, total_name, total_term}});
    bad = unreadable_all(run, rule, amounts, charges ? "Der Betrag eines Zuschlags" : "Der Betrag eines Nachlasses",
                         part_term) ||
          bad;
    if (bad) return;
    // With a total but no holders the expected value is 0, so a stated total of 0.00 passes and
    // 5.00 is reported.
    const Decimal expected = sum(amounts).round_xpath();
    if (number(total) == expected) return;
    run.fatal(rule,
              total_name + " (" + s(total_term) + ") ist " + run.amount(total) + "; " + parts_name + " (" +
                  s(part_term) + ") ergeben zusammen " + run.amount(expected, total) + ".",
              {s(total_term), s(part_term)}, total);
}

// BR-CO-13: BT-109 = BT-106 - BT-107 + BT-108.
void total_without_vat(Run& run, const Totals& t) {
    const std::string_view rule = "BR-CO-13";
    // BR-CO-13 is judged only when every operand that is present can be read; otherwise the bad
    // values are reported and the comparison is skipped.
    if (unreadable(run, rule,
                   {{t.without_vat, "Der Gesamtbetrag ohne Umsatzsteuer", "BT-109"},
                    {t.line_net, "Die Summe der Positionsnettobeträge", "BT-106"},
                    {t.allowances, "Die Summe der Nachlässe auf Dokumentebene", "BT-107"},
                    {t.charges, "Die Summe der Zuschläge auf Dokumentebene", "BT-108"}}))
        return;
    // For example 1000 less allowances of 50 plus charges of 20 gives 970. Allowances and charges
    // that are absent are skipped instead of being read, because number() of an absent element is
    // not a number and would spoil the result.
    Decimal expected = number(t.line_net);
    if (t.allowances) expected = expected - number(t.allowances);
    if (t.charges) expected = expected + number(t.charges);
    // UBL compares without rounding when there are neither allowances nor charges.
    if (!run.ubl() || t.allowances || t.charges) expected = expected.round_xpath();
    // Both BT-109 and BT-106 have to be present to pass. If either is missing, the rule is
    // reported, and without BT-106 the message says that the total cannot be recomputed.
    if (t.without_vat && t.line_net && number(t.without_vat) == expected) return;

    std::string computed = "Summe der Positionsnettobeträge (BT-106) " + run.amount(t.line_net);
    if (t.allowances) computed += " abzüglich Nachlässe (BT-107) " + run.amount(t.allowances);
    if (t.charges) computed += " zuzüglich Zuschläge (BT-108) " + run.amount(t.charges);
    std::string message = "Der Gesamtbetrag ohne Umsatzsteuer (BT-109) ist " + run.amount(t.without_vat) + "; ";
    if (t.line_net)
        message += computed + " ergibt " + run.amount(expected, t.without_vat) + ".";
    else
        message += "ohne Summe der Positionsnettobeträge (BT-106) lässt er sich nicht nachrechnen.";
    run.fatal(rule, std::move(message), {"BT-109", "BT-106", "BT-107", "BT-108"},
              t.without_vat ? t.without_vat : t.holder);
}

// BR-CO-16: BT-115 = BT-112 - BT-113 + BT-114.
void amount_due(Run& run, const Totals& t) {
    const std::string_view rule = "BR-CO-16";
    if (unreadable(run, rule,
                   {{t.due, "Der fällige Zahlungsbetrag", "BT-115"},
                    {t.with_vat, "Der Gesamtbetrag einschließlich Umsatzsteuer", "BT-112"},
                    {t.paid, "Der bereits gezahlte Betrag", "BT-113"},
                    {t.rounding, "Der Rundungsbetrag", "BT-114"}}))
        return;
    const Decimal due = number(t.due);
    const Decimal with_vat = number(t.with_vat);
    const Decimal paid = number(t.paid);
    const Decimal rounding = number(t.rounding);
    bool ok = false;
    // This is the value CII compares with, and the one shown in the message for both syntaxes. The
    // UBL branch makes its own comparisons below.
    Decimal expected = with_vat;
    if (t.paid) expected = expected - paid;
    if (t.rounding) expected = expected + rounding;
    // The side that is rounded depends on which optional amounts exist. With BT-112 119.00, BT-113
    // 19.00 and BT-114 0.01, an amount due of 100.01 passes: 100.01 - 0.01 and 119.00 - 19.00 both
    // round to 100.00. With neither optional amount, the amount due must equal BT-112 without any
    // rounding.
    if (run.ubl()) {
        // UBL compares the rounded difference before the rounding amount is added.
        if (t.paid && !t.rounding)
            ok = due == (with_vat - paid).round_xpath();
        else if (!t.paid && !t.rounding)
            ok = due == with_vat;
        else if (t.paid && t.rounding)
            ok = (due - rounding).round_xpath() == (with_vat - paid).round_xpath();
        else
            ok = (due - rounding).round_xpath() == with_vat;
        // Keeps the message in step with the comparison for the case where the rounded difference
        // itself is compared: 100.005 less 50 is shown as 50.01, the value the rule wanted.
        if (!t.rounding && t.paid) expected = expected.round_xpath();
    } else {
        // CII is compared exactly, without rounding: BT-112 of 100.005 less 50 paid requires
        // 50.005, where UBL requires 50.01.
        ok = due == expected;
    }
    if (ok) return;

    std::string computed = "Gesamtbetrag einschließlich Umsatzsteuer (BT-112) " + run.amount(t.with_vat);
    if (t.paid) computed += " abzüglich bereits gezahlt (BT-113) " + run.amount(t.paid);
    if (t.rounding) computed += " zuzüglich Rundung (BT-114) " + run.amount(t.rounding);
    std::string message = "Der fällige Zahlungsbetrag (BT-115) ist " + run.amount(t.due) + "; ";
    if (t.with_vat)
        message += computed + " ergibt " + run.amount(expected, t.due) + ".";
    else
        message +=
            "ohne Gesamtbetrag einschließlich Umsatzsteuer (BT-112) lässt er sich nicht "
            "nachrechnen.";
    run.fatal(rule, std::move(message), {"BT-115", "BT-112", "BT-113", "BT-114"}, t.due ? t.due : t.holder);
}

// BR-CO-15: BT-112 = BT-109 + BT-110, with exactly one VAT total in the invoice currency.
void total_with_vat(Run& run, Element currency, const std::vector<Element>& vat_totals, const Totals& t) {
    // Called once for each currency code element, so the rule is not judged here when the invoice
    // has none.
    const std::string_view rule = "BR-CO-15";
    // The currencyID must equal the code's text as it stands, with no trimming or change of case.
    // A VAT total without the attribute matches no currency; totals in the tax currency are left
    // out in the same way.
    std::vector<Element> in_currency;
    for (Element amount : vat_totals)
        if (attribute(amount, "currencyID") == std::optional<std::string_view>(currency.text()))
            in_currency.push_back(amount);
    // Only the first matching VAT total is read and computed with. If there are several, the count
    // test below fails the sum anyway.
    const Element vat = in_currency.empty() ? Element() : in_currency.front();
    if (unreadable(run, rule,
                   {{t.with_vat, "Der Gesamtbetrag einschließlich Umsatzsteuer", "BT-112"},
                    {t.without_vat, "Der Gesamtbetrag ohne Umsatzsteuer", "BT-109"},
                    {vat, "Der Umsatzsteuergesamtbetrag", "BT-110"}}))
        return;
    const Decimal with_vat = number(t.with_vat);
    const Decimal without_vat = number(t.without_vat);
    const Decimal expected = (without_vat + number(vat)).round_xpath();
    // Exactly one VAT total must be in the currency and the rounded sum must match: 100.00 plus
    // 19.00 requires 119.00. There is no tolerance.
    const bool sums = in_currency.size() == 1 && with_vat == expected;
    // CII also accepts an invoice without VAT whose totals with and without VAT agree.
    if (sums || (run.cii() && t.with_vat && t.without_vat && with_vat == without_vat)) return;

    const std::string code = Run::quoted(currency.text());
    // The causes are tested from the most basic to the most specific: wrong number of VAT totals,
    // missing BT-112, missing BT-109. The last branch can therefore rely on all three amounts
    // being present when it spells out the sum.
    std::string message;
    if (in_currency.size() > 1)
        message =
            "Die Rechnung nennt den Umsatzsteuergesamtbetrag (BT-110) in der "
            "Rechnungswährung " +
            code + " " + std::to_string(in_currency.size()) + "-mal; erlaubt ist genau ein Betrag.";
    else if (in_currency.empty())
        message =
            "Die Rechnung nennt keinen Umsatzsteuergesamtbetrag (BT-110) in der "
            "Rechnungswährung " +
            code + ".";
    else if (!t.with_vat)
        message = "Der Gesamtbetrag einschließlich Umsatzsteuer (BT-112) fehlt.";
    else if (!t.without_vat)
        message =
            "Der Gesamtbetrag ohne Umsatzsteuer (BT-109) fehlt; ohne ihn lässt sich der "
            "Gesamtbetrag einschließlich Umsatzsteuer (BT-112) nicht nachrechnen.";
    else
        message = "Der Gesamtbetrag einschließlich Umsatzsteuer (BT-112) ist " + run.amount(t.with_vat) +
                  "; Gesamtbetrag ohne Umsatzsteuer (BT-109) " + run.amount(t.without_vat) +
                  " zuzüglich Umsatzsteuer (BT-110) " + run.amount(vat) + " ergibt " +
                  run.amount(expected, t.with_vat) + ".";
    // The finding points at BT-112, or failing that at the VAT total, or failing that at the
    // currency code, which always exists here because the caller iterates over such elements.
    run.fatal(rule, std::move(message), {"BT-112", "BT-109", "BT-110"},
              t.with_vat ? t.with_vat : (vat ? vat : currency));
}

// --- the VAT breakdown ------------------------------------------------------------------------

struct Breakdown {
    // The amounts are read for every breakdown, but category and rate stay absent unless the
    // breakdown names the VAT scheme. A breakdown of another scheme is therefore treated as having
    // no category and no rate.
    Element holder;  // TaxSubtotal / ApplicableTradeTax
    Element taxable, tax;
    bool vat = false;  // the breakdown names the VAT scheme
    Element category;  // BT-118 (of a VAT breakdown)
    Element rate;      // BT-119 (of a VAT breakdown)
};

// `normalized_type` matters for CII only, where it decides whether a TypeCode with surrounding
// whitespace still counts as VAT. In UBL the scheme test always normalizes.
Breakdown read_breakdown(const Run& run, Element holder, bool normalized_type) {
    Breakdown b;
    b.holder = holder;
    if (run.ubl()) {
        b.taxable = at(holder, {"TaxableAmount"});
        b.tax = at(holder, {"TaxAmount"});
        for (Element category : all(holder, "TaxCategory")) {
            // The first TaxCategory with the VAT scheme wins. Once b.vat is set, later categories
            // are skipped and cannot overwrite its category or rate.
            if (!ubl_vat_scheme(category) || b.vat) continue;
            b.vat = true;
            b.category = at(category, {"ID"});
            b.rate = at(category, {"Percent"});
        }
        return b;
    }
    b.taxable = at(holder, {"BasisAmount"});
    b.tax = at(holder, {"CalculatedAmount"});
    b.vat = cii_vat_type(holder, normalized_type);
    if (b.vat) {
        b.category = at(holder, {"CategoryCode"});
        b.rate = at(holder, {"RateApplicablePercent"});
    }
    return b;
}

// Opens each breakdown message, so that several breakdowns can be told apart: "Die
// Umsatzsteueraufschlüsselung (BG-23) der Kategorie „S“ mit 19 %". The rate is added only when it
// is a number, and both parts are dropped when there is no category text.
std::string category_label(const Run& run, const Breakdown& b) {
    std::string label = "Die Umsatzsteueraufschlüsselung (BG-23)";
    if (!blank(b.category)) {
        label += " der Kategorie " + Run::quoted(b.category.text());
        if (b.rate && number(b.rate).is_number()) label += " mit " + run.decimal(b.rate) + " %";
    }
    return label;
}

void breakdown_rules(Run& run, Element holder) {
    // The strict reading, in which a CII TypeCode must be "VAT" without extra whitespace. BR-45 to
    // BR-48, the label and the decimal checks use it.
    const Breakdown b = read_breakdown(run, holder, false);
    const std::string label = category_label(run, b);
    if (!b.taxable) run.fatal("BR-45", label + " nennt keine Bemessungsgrundlage (BT-116).", {"BT-116"}, holder);
    if (!b.tax) run.fatal("BR-46", label + " nennt keinen Steuerbetrag (BT-117).", {"BT-117"}, holder);
    if (!b.category) run.fatal("BR-47", label + " nennt keine Umsatzsteuerkategorie (BT-118).", {"BT-118"}, holder);
    // Category O needs no rate, so BR-48 stays quiet for it. UBL ignores whitespace around the
    // code, while CII wants the text to be exactly "O".
    const bool not_subject =
        b.category && (run.ubl() ? normalize_space(b.category.text()) == "O" : b.category.text() == "O");
    if (!b.rate && !not_subject) run.fatal("BR-48", label + " nennt keinen Steuersatz (BT-119).", {"BT-119"}, holder);

    // BR-CO-17: BT-117 = BT-116 × BT-119 / 100, within one unit either way.
    {
        // In CII this rule also accepts a type with stray whitespace, so the breakdown is read a
        // second time. With a TypeCode of " VAT ", `b` has no category and triggers BR-47, while
        // `v` still carries the rate needed for the calculation here.
        const Breakdown v = run.ubl() ? b : read_breakdown(run, holder, true);
        const std::string_view rule = "BR-CO-17";
        const Element rate = v.vat ? v.rate : Element();
        if (!unreadable(run, rule,
                        {{rate, "Der Steuersatz der Kategorie", "BT-119"},
                         {v.tax, "Der Steuerbetrag der Kategorie", "BT-117"},
                         {v.taxable, "Die Bemessungsgrundlage der Kategorie", "BT-116"}})) {
            const Decimal tax = number(v.tax);
            const Decimal zero = Decimal::from_integer(0);
            const Decimal one = Decimal::from_integer(1);
            // The rate is rounded to a whole number for this test: 0.4 counts as zero, while 0.5
            // becomes 1 and takes the other branch. A missing rate, including that of a breakdown
            // without the VAT scheme, is handled like a zero rate.
            if (!rate || number(rate).round_xpath(0) == zero) {
                // The tax amount is rounded to a whole number as well, so 0.49 still passes as 0.
                // A missing tax amount does not pass.
                if (!(v.tax && tax.round_xpath(0) == zero))
                    run.fatal(rule,
                              label +
                                  ": Bei einem Steuersatz von 0 % muss der Steuerbetrag "
                                  "(BT-117) 0 sein; er ist " +
                                  run.amount(v.tax) + ".",
                              {"BT-117", "BT-119"}, v.tax ? v.tax : holder);
            } else {
                // shifted(-2) turns the percentage into a factor, 19 into 0.19, in exact decimal
                // arithmetic. Absolute values keep negative breakdowns comparable: a basis of
                // -1000.00 at 19 % gives 190.00, which is compared with the absolute value of the
                // tax amount.
                const Decimal expected = (number(v.taxable).abs() * number(rate).shifted(-2)).round_xpath();
                const Decimal low = tax.abs() - one;
                const Decimal high = tax.abs() + one;
                // The limits differ by syntax. With an expected 190.00, a tax amount of 191.00 is
                // off by exactly 1: CII accepts it, UBL does not, though UBL accepts 190.99.
                // Changing either operator shifts the verdict at that edge.
                const bool within =
                    v.tax && v.taxable &&
                    (run.ubl() ? (low < expected && high > expected) : (low <= expected && high >= expected));
                // A missing operand gets its own message, because there is no computed amount to
                // show. When both are missing, the message names the tax amount.
                if (!within && (!v.tax || !v.taxable))
                    run.fatal(rule,
                              label + (v.tax ? ": Ohne Bemessungsgrundlage (BT-116)" : ": Ohne Steuerbetrag (BT-117)") +
                                  " lässt sich die Steuer zum Satz von " + run.decimal(rate) + " % nicht nachrechnen.",
                              {"BT-117", "BT-116", "BT-119"}, v.tax ? v.tax : holder);
                else if (!within)
                    run.fatal(rule,
                              label + ": Der Steuerbetrag (BT-117) ist " + run.amount(v.tax) +
                                  "; die Bemessungsgrundlage (BT-116) " + run.amount(v.taxable) + " mal " +
                                  run.decimal(rate) + " % ergibt dem Betrag nach " + run.amount(expected, v.tax) +
                                  (run.ubl() ? " (erlaubt ist eine Abweichung von weniger als 1)."
                                             : " (erlaubt ist eine Abweichung von höchstens 1)."),
                              {"BT-117", "BT-116", "BT-119"}, v.tax ? v.tax : holder);
            }
        }
    }

    // The BR-CO-17 block never returns early, so these two checks run whatever it reported.
    check_decimals(run, "BR-DEC-19", b.taxable, label + ": Die Bemessungsgrundlage", "BT-116");
    check_decimals(run, "BR-DEC-20", b.tax, label + ": Der Steuerbetrag", "BT-117");
}

// BR-CO-14: BT-110 = Σ BT-117.
void vat_total_sum(Run& run, Element vat_total, const std::vector<Element>& breakdown_amounts) {
    const std::string_view rule = "BR-CO-14";
    bool bad = unreadable(run, rule, {{vat_total, "Der Umsatzsteuergesamtbetrag", "BT-110"}});
    bad = unreadable_all(run, rule, breakdown_amounts, "Der Steuerbetrag einer Kategorie", "BT-117") || bad;
    if (bad) return;
    // For example, breakdown amounts of 190.00 and 7.005 add up to 197.005, which rounds to
    // 197.01. BT-110 must equal that exactly; the tolerance of BR-CO-17 applies to the single
    // breakdown, not to this sum.
    const Decimal expected = sum(breakdown_amounts).round_xpath();
    if (vat_total && number(vat_total) == expected) return;
    const std::string parts =
        "die Umsatzsteueraufschlüsselung (BT-117) ergibt zusammen " + run.amount(expected, vat_total) + ".";
    // Only the UBL caller can pass an absent total, for a TaxTotal that has subtotals but no
    // TaxAmount. CII calls this once per VAT total it has found.
    run.fatal(rule,
              vat_total ? "Der Umsatzsteuergesamtbetrag (BT-110) ist " + run.amount(vat_total) + "; " + parts
                        : "Der Umsatzsteuergesamtbetrag (BT-110) fehlt; " + parts,
              {"BT-110", "BT-117"}, vat_total);
}

// Only writes the finding; the caller has already decided that the rule is broken. The text is
// quoted as written, so that the user sees the surplus digits.
void too_many_decimals_vat(Run& run, std::string_view rule, Element amount, std::string_view term,
                           std::string_view what) {
    run.fatal(rule,
              s(what) + " (" + s(term) + ") hat mehr als zwei Nachkommastellen (" + Run::quoted(amount.text()) + ").",
              {s(term)}, amount);
}

// --- per syntax -------------------------------------------------------------------------------

void ubl_totals(Run& run) {
    const Element root = run.root();
    // Gathered once, before the loop, because every LegalMonetaryTotal is compared with the same
    // lines.
    std::vector<Element> line_amounts;
    for (Element line : find_all(root, {"InvoiceLine", "CreditNoteLine"}))
        for (Element amount : all(line, "LineExtensionAmount")) line_amounts.push_back(amount);

    // Allowances and charges are looked up among the siblings of the total. Only direct children
    // of that parent count, so those inside an invoice line do not enter BT-107 or BT-108.
    for (Element holder : find_all(root, {"LegalMonetaryTotal"})) {
        const Totals t = read_totals(run, holder);
        required_totals(run, t);
        line_net_sum(run, t, line_amounts);
        allowance_charge_sum(run, t, document_allowance_charges(run, holder.parent(), false), false);
        allowance_charge_sum(run, t, document_allowance_charges(run, holder.parent(), true), true);
        total_without_vat(run, t);
        amount_due(run, t);
        total_decimals(run, t);
    }

    const auto tax_totals = all(root, "TaxTotal");
    std::vector<Element> vat_totals;  // TaxTotal/TaxAmount
    for (Element total : tax_totals)
        for (Element amount : all(total, "TaxAmount")) vat_totals.push_back(amount);

    // BR-CO-15 uses only the LegalMonetaryTotal directly below the root and runs once per currency
    // code, unlike the rules in the loop above.
    const Totals document = read_totals(run, at(root, {"LegalMonetaryTotal"}));
    for (Element currency : all(root, "DocumentCurrencyCode")) total_with_vat(run, currency, vat_totals, document);

    for (Element currency : all(root, "TaxCurrencyCode")) {
        bool found = false;
        // The parent test is needed because a TaxSubtotal has a TaxAmount too; without it, the tax
        // of a single category in that currency would satisfy BR-53.
        for (Element amount : find_all(root, {"TaxAmount"}))
            if (amount.parent().local() == "TaxTotal" &&
                attribute(amount, "currencyID") == std::optional<std::string_view>(currency.text()))
                found = true;
        if (!found)
            run.fatal("BR-53",
                      "Die Rechnung nennt die Buchungswährung der Umsatzsteuer (BT-6) " + Run::quoted(currency.text()) +
                          ", aber keinen Umsatzsteuergesamtbetrag in dieser Währung (BT-111).",
                      {"BT-6", "BT-111"}, currency);
    }

    // One TaxTotal with subtotals is enough for BR-CO-18, however many others have none.
    bool any_subtotal = false;
    for (Element total : tax_totals) {
        const auto subtotals = all(total, "TaxSubtotal");
        // A TaxTotal without subtotals, for example one that only states the VAT in the tax
        // currency, must be skipped. Its amount would otherwise be compared with an empty sum of 0
        // and reported under BR-CO-14.
        if (subtotals.empty()) continue;
        any_subtotal = true;
        vat_total_sum(run, at(total, {"TaxAmount"}), amounts_of(subtotals, "TaxAmount"));
    }
    if (!any_subtotal)
        run.fatal("BR-CO-18", "Die Rechnung enthält keine Umsatzsteueraufschlüsselung (BG-23).", {"BG-23"},
                  tax_totals.empty() ? Element() : tax_totals.front());
    // BR-DEC-13 and BR-DEC-15 as bound to UBL never apply (their condition compares each VAT
    // total with a child it cannot have); UBL-DT-01 limits every amount to two decimals instead.

    for (Element subtotal : find_all(root, {"TaxSubtotal"}))
        if (subtotal.parent().local() == "TaxTotal") breakdown_rules(run, subtotal);
}

void cii_totals(Run& run) {
    const Element root = run.root();
    const Element settlement = run.cii_settlement();
    const auto invoice_currencies = all(settlement, "InvoiceCurrencyCode");
    const auto tax_currencies = all(settlement, "TaxCurrencyCode");
    // True when the amount's currencyID equals one of the codes. An amount without the attribute,
    // or an empty list of codes, gives false.
    const auto matches = [](Element amount, const std::vector<Element>& codes) {
        const auto id = attribute(amount, "currencyID");
        if (!id) return false;
        for (Element code : codes)
            if (*id == code.text()) return true;
        return false;
    };

    for (Element holder : find_all(root, {"SpecifiedTradeSettlementHeaderMonetarySummation"})) {
        const Totals t = read_totals(run, holder);
        required_totals(run, t);
        const auto vat_totals = all(holder, "TaxTotalAmount");

        if (!tax_currencies.empty()) {
            bool in_tax_currency = false;
            for (Element amount : vat_totals)
                if (matches(amount, tax_currencies)) in_tax_currency = true;
            // BR-53 has two causes in CII: no VAT total in the tax currency, or a tax currency
            // equal to the invoice currency, such as EUR for both. When both apply, the second
            // decides the message.
            bool same_as_invoice = false;
            for (Element code : tax_currencies)
                for (Element invoice : invoice_currencies)
                    if (code.text() == invoice.text()) same_as_invoice = true;
            if (!in_tax_currency || same_as_invoice)
                run.fatal("BR-53",
                          same_as_invoice ? "Die Buchungswährung der Umsatzsteuer (BT-6) " +
                                                Run::quoted(tax_currencies.front().text()) +
                                                " ist dieselbe wie die Rechnungswährung; sie wird nur "
                                                "angegeben, wenn sie sich unterscheidet."
                                          : "Die Rechnung nennt die Buchungswährung der Umsatzsteuer (BT-6) " +
                                                Run::quoted(tax_currencies.front().text()) +
                                                ", aber keinen Umsatzsteuergesamtbetrag in dieser Währung "
                                                "(BT-111).",
                          {"BT-6", "BT-111"}, tax_currencies.front());
        }

        // The summation's parent is the settlement and its grandparent the transaction, which
        // holds the lines next to the settlement. Changing the level looked at here would leave
        // the list empty and the expected line sum at 0.
        std::vector<Element> line_amounts;
        for (Element line : all(holder.parent().parent(), "IncludedSupplyChainTradeLineItem"))
            for (Element amount :
                 all(at(line, {"SpecifiedLineTradeSettlement", "SpecifiedTradeSettlementLineMonetarySummation"}),
                     "LineTotalAmount"))
                line_amounts.push_back(amount);
        line_net_sum(run, t, line_amounts);

        allowance_charge_sum(run, t, document_allowance_charges(run, settlement, false), false);
        allowance_charge_sum(run, t, document_allowance_charges(run, settlement, true), true);
        total_without_vat(run, t);
        amount_due(run, t);
        total_decimals(run, t);

        // BR-DEC-13 / BR-DEC-15: a VAT total with at most two decimals must be there.
        if (!vat_totals.empty()) {
            // Compares by value, not by the number of characters: 10.500 equals its rounded form
            // 10.50 and passes, while 10.505 rounds to 10.51 and fails. Text that is not a number
            // fails too.
            const auto two_decimals = [&](Element amount) {
                const Decimal value = number(amount);
                return value.is_number() && value == value.round_xpath();
            };
            // One passing VAT total is enough, and a total outside the invoice currency counts as
            // passing. If the flag stays false, all totals are in the invoice currency and all
            // fail the decimal test, so the first one is a fitting example for the message.
            bool ok13 = false;
            for (Element amount : vat_totals)
                if (!matches(amount, invoice_currencies) || two_decimals(amount)) ok13 = true;
            if (!ok13)
                too_many_decimals_vat(run, "BR-DEC-13", vat_totals.front(), "BT-110", "Der Umsatzsteuergesamtbetrag");
            if (!tax_currencies.empty()) {
                // Stricter than the test before it: the same VAT total must be in the tax currency
                // and have at most two decimals.
                bool ok15 = false;
                for (Element amount : vat_totals)
                    if (matches(amount, tax_currencies) && two_decimals(amount)) ok15 = true;
                if (!ok15) {
                    Element shown = vat_totals.front();
                    for (Element amount : vat_totals)
                        if (matches(amount, tax_currencies)) shown = amount;
                    too_many_decimals_vat(run, "BR-DEC-15", shown, "BT-111",
                                          "Der Umsatzsteuergesamtbetrag in Buchungswährung");
                }
            }
        }
    }

    // BR-CO-15 over the settlement's own totals: the first of each, and every VAT total.
    const Element summation = at(settlement, {"SpecifiedTradeSettlementHeaderMonetarySummation"});
    std::vector<Element> vat_totals;
    for (Element each : all(settlement, "SpecifiedTradeSettlementHeaderMonetarySummation"))
        for (Element amount : all(each, "TaxTotalAmount")) vat_totals.push_back(amount);
    for (Element currency : invoice_currencies) total_with_vat(run, currency, vat_totals, read_totals(run, summation));

    // BR-CO-14 for every VAT total in the invoice currency.
    std::vector<Element> breakdown_amounts;
    // Takes in every breakdown of the settlement, including those of categories O, L and M that
    // are kept out of breakdown_rules below; their tax amounts still belong to the VAT total.
    for (Element tax : all(settlement, "ApplicableTradeTax"))
        for (Element amount : all(tax, "CalculatedAmount")) breakdown_amounts.push_back(amount);
    for (Element holder : find_all(root, {"SpecifiedTradeSettlementHeaderMonetarySummation"}))
        for (Element amount : all(holder, "TaxTotalAmount"))
            if (matches(amount, invoice_currencies)) vat_total_sum(run, amount, breakdown_amounts);

    // Only direct children of the header settlement are breakdowns. ApplicableTradeTax also occurs
    // within lines, where it states the tax of a single line, so a search through the whole tree
    // would judge the wrong elements.
    for (Element header : find_all(root, {"ApplicableHeaderTradeSettlement"}))
        for (Element tax : all(header, "ApplicableTradeTax"))
            if (!cii_breakdown_left_to_category_rules(tax)) breakdown_rules(run, tax);
}

}  // namespace

// The two syntaxes share the rule functions above but not the walk through the tree: which parent,
// which lines and which VAT totals belong together is settled separately in each branch.
void check_totals(Run& run) {
    if (run.ubl())
        ubl_totals(run);
    else
        cii_totals(run);
}

}  // namespace kolvaro::checks::core
