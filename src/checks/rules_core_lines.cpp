// The core rules about invoice lines and about allowances and charges, on the document and on
// its lines.

#include "checks/rules_core_support.hpp"

namespace kolvaro::checks::core {

namespace {

// --- allowances and charges -------------------------------------------------------------------

struct AllowanceChargeRules {
    std::string_view group;        // "BG-20"
    // Has to begin with "Ein ": allowance_charge() cuts four bytes with substr(4), so that the
    // decimals findings open with "Nachlass auf Dokumentebene". A text of fewer than four bytes
    // would make substr() throw.
    std::string_view what;         // "Ein Nachlass auf Dokumentebene"
    std::string_view amount_rule;  // BR-31
    std::string_view amount_term;
    std::string_view vat_rule;  // BR-32; empty on lines
    std::string_view vat_term;
    std::string_view reason_rule;     // BR-33
    std::string_view reason_rule_co;  // BR-CO-21
    std::string_view reason_term;
    std::string_view reason_code_term;
    std::string_view amount_decimals_rule;  // BR-DEC-01
    std::string_view base_decimals_rule;    // BR-DEC-02
    std::string_view base_term;
};

// clang-format off
constexpr AllowanceChargeRules document_allowance{
    "BG-20", "Ein Nachlass auf Dokumentebene", "BR-31", "BT-92", "BR-32", "BT-95", "BR-33",
    "BR-CO-21", "BT-97", "BT-98", "BR-DEC-01", "BR-DEC-02", "BT-93"};
// The initialisers are positional and all of one type, so two swapped entries still compile and
// merely send findings out under the wrong rule or term. Their order must follow the struct.
constexpr AllowanceChargeRules document_charge{
    "BG-21", "Ein Zuschlag auf Dokumentebene", "BR-36", "BT-99", "BR-37", "BT-102", "BR-38",
    "BR-CO-22", "BT-104", "BT-105", "BR-DEC-05", "BR-DEC-06", "BT-100"};
// The two empty strings fill the VAT slots; the empty vat_rule is what makes allowance_charge()
// skip the category check.
constexpr AllowanceChargeRules line_allowance{
    "BG-27", "Ein Nachlass auf Positionsebene", "BR-41", "BT-136", "", "", "BR-42", "BR-CO-23",
    "BT-139", "BT-140", "BR-DEC-24", "BR-DEC-25", "BT-137"};
constexpr AllowanceChargeRules line_charge{
    "BG-28", "Ein Zuschlag auf Positionsebene", "BR-43", "BT-141", "", "", "BR-44", "BR-CO-24",
    "BT-144", "BT-145", "BR-DEC-27", "BR-DEC-28", "BT-142"};
// clang-format on

std::string t(std::string_view text) {
    // std::string_view does not convert to std::string by itself, so term lists and concatenated
    // messages need this explicit copy.
    return std::string(text);
}

// `holder` is the AllowanceCharge element (UBL) or the SpecifiedTradeAllowanceCharge (CII).
void allowance_charge(Run& run, Element holder, const AllowanceChargeRules& rules) {
    const bool ubl = run.ubl();
    const Element amount = at(holder, {ubl ? "Amount" : "ActualAmount"});
    const std::string what(rules.what);
    // A missing amount does not end the function: VAT category, reason and base amount are still
    // judged, and check_decimals() below stays silent because it counts zero places for a missing
    // element. The holder carries the finding, as there is no amount to point at.
    if (!amount)
        run.fatal(rules.amount_rule,
                  what + " (" + t(rules.group) + ") nennt keinen Betrag (" + t(rules.amount_term) + ").",
                  {t(rules.amount_term)}, holder);

    if (!rules.vat_rule.empty()) {
        // Scheme and code must sit in the same tax element. With one TaxCategory that has the VAT
        // scheme but no ID, and a second that has an ID but another scheme, category stays false
        // and the finding is raised.
        bool category = false;
        if (ubl) {
            for (Element tax : all(holder, "TaxCategory"))
                if (ubl_vat_scheme(tax) && exists(tax, "ID")) category = true;
        } else {
            for (Element tax : all(holder, "CategoryTradeTax"))
                if (cii_vat_type(tax) && exists(tax, "CategoryCode")) category = true;
        }
        if (!category)
            run.fatal(rules.vat_rule,
                      what + " (" + t(rules.group) + ") nennt keine Umsatzsteuerkategorie (" + t(rules.vat_term) + ").",
                      {t(rules.vat_term)}, holder);
    }

    // Presence is enough here: exists() does not look at the text, so an empty reason element also
    // satisfies the rule.
    const bool reason = exists(holder, ubl ? "AllowanceChargeReason" : "Reason") ||
                        exists(holder, ubl ? "AllowanceChargeReasonCode" : "ReasonCode");
    if (!reason) {
        const std::string message = what + " (" + t(rules.group) + ") nennt weder einen Grund (" +
                                    t(rules.reason_term) + ") noch einen Code dafür (" + t(rules.reason_code_term) +
                                    ").";
        // The same gap breaks two rules, so it is reported under both identifiers with one shared
        // text.
        run.fatal(rules.reason_rule, message, {t(rules.reason_term), t(rules.reason_code_term)}, holder);
        run.fatal(rules.reason_rule_co, message, {t(rules.reason_term), t(rules.reason_code_term)}, holder);
    }

    check_decimals(run, rules.amount_decimals_rule, amount, what.substr(4) + ": Der Betrag", rules.amount_term);
    // The base amount is optional: without one, at() returns an empty element and check_decimals()
    // has nothing to report.
    check_decimals(run, rules.base_decimals_rule, at(holder, {ubl ? "BaseAmount" : "BasisAmount"}),
                   what.substr(4) + ": Der Grundbetrag", rules.base_term);
}

// Sorts an allowance/charge element by its indicator, the way the rules' contexts do: UBL casts
// the indicator to a boolean, CII compares its text with "true" / "false".
Indicator kind_of(const Run& run, Element holder) {
    // The first readable indicator decides; unreadable ones before it are passed over. In UBL "1"
    // makes a charge and "0" an allowance, whereas the same digits in CII are unreadable.
    if (run.ubl()) {
        for (Element indicator : all(holder, "ChargeIndicator")) {
            const Indicator kind = read_indicator(indicator, true);
            if (kind != Indicator::unreadable) return kind;
        }
        return Indicator::unreadable;
    }
    // CII holds the value one level deeper, in an Indicator element inside ChargeIndicator.
    for (Element indicator : all(holder, "ChargeIndicator"))
        for (Element value : all(indicator, "Indicator")) {
            const Indicator kind = read_indicator(value, false);
            if (kind != Indicator::unreadable) return kind;
        }
    return Indicator::unreadable;
}

// Looks only at direct children of holder_parent, so a UBL AllowanceCharge inside a line's Price
// is not taken for a line allowance. For CII the caller has to pass the settlement element, not
// the line, because the entries are looked up directly beneath it.
void allowances_and_charges(Run& run, Element holder_parent, bool line_level) {
    const bool ubl = run.ubl();
    for (Element holder : all(holder_parent, ubl ? "AllowanceCharge" : "SpecifiedTradeAllowanceCharge")) {
        switch (kind_of(run, holder)) {
            case Indicator::allowance:
                allowance_charge(run, holder, line_level ? line_allowance : document_allowance);
                break;
            case Indicator::charge:
                allowance_charge(run, holder, line_level ? line_charge : document_charge);
                break;
            case Indicator::unreadable:
                break;  // the syntax rules judge the indicator itself
        }
    }
}

// --- lines ------------------------------------------------------------------------------------

std::string line_label(Element id) {
    // Collapsing white space keeps a line break inside an id out of the message. A blank id gives
    // the generic wording instead of an empty pair of quotes.
    const std::string text = normalize_space(id.text());
    return text.empty() ? "Eine Rechnungsposition" : "Die Rechnungsposition " + Run::quoted(text);
}

// Passes as soon as one price is zero or more, whatever the others are: -5 and 3 give no finding,
// -5 alone does. The empty list has to be settled first, because the final message reads
// prices.front().
void price_not_negative(Run& run, std::string_view rule, const std::vector<Element>& prices, Element line,
                        const std::string& label, std::string_view name, std::string_view term, bool required) {
    if (prices.empty()) {
        if (required) run.fatal(rule, label + " nennt keinen " + t(name) + " (" + t(term) + ").", {t(term)}, line);
        return;
    }
    for (Element price : prices)
        if (number(price) >= Decimal::from_integer(0)) return;
    // An unreadable price is named as such, and the return keeps the list from also being called
    // negative. One list yields at most one finding of this kind.
    for (Element price : prices)
        if (run.not_a_number(rule, price, label + ": Der " + t(name), term)) return;
    run.fatal(rule, label + ": Der " + t(name) + " (" + t(term) + ") ist negativ (" + run.amount(prices.front()) + ").",
              {t(term)}, prices.front());
}

// Judges a single line. A failed check does not stop the later ones, so one line can collect
// several findings.
void line_rules(Run& run, Element line) {
    const bool ubl = run.ubl();
    const Element id = ubl ? at(line, {"ID"}) : at(line, {"AssociatedDocumentLineDocument", "LineID"});
    const std::string label = line_label(id);

    // blank() covers both a missing and an empty id; the finding points at the id where there is
    // one and otherwise at the line.
    if (blank(id))
        run.fatal("BR-21", "Eine Rechnungsposition (BG-25) hat keine Positionsnummer (BT-126).", {"BT-126"},
                  id ? id : line);

    // The document type is not asked: InvoicedQuantity wins and CreditedQuantity is the fallback.
    // Only presence counts, the number itself is not read.
    const Element quantity =
        ubl ? (exists(line, "InvoicedQuantity") ? at(line, {"InvoicedQuantity"}) : at(line, {"CreditedQuantity"}))
            : at(line, {"SpecifiedLineTradeDelivery", "BilledQuantity"});
    if (!quantity) run.fatal("BR-22", label + " nennt keine Menge (BT-129).", {"BT-129"}, line);
    // Searched apart from quantity: a unitCode on any of the quantity elements is enough, even an
    // empty one. A line without a quantity therefore gets BR-22 and BR-23 together.
    bool unit = false;
    if (ubl) {
        for (Element q : all(line, "InvoicedQuantity"))
            if (attribute(q, "unitCode")) unit = true;
        for (Element q : all(line, "CreditedQuantity"))
            if (attribute(q, "unitCode")) unit = true;
    } else {
        for (Element q : all(at(line, {"SpecifiedLineTradeDelivery"}), "BilledQuantity"))
            if (attribute(q, "unitCode")) unit = true;
    }
    if (!unit)
        run.fatal("BR-23", label + " nennt keine Mengeneinheit (BT-130).", {"BT-130"}, quantity ? quantity : line);

    const Element net = ubl ? at(line, {"LineExtensionAmount"})
                            : at(line, {"SpecifiedLineTradeSettlement", "SpecifiedTradeSettlementLineMonetarySummation",
                                        "LineTotalAmount"});
    if (!net) run.fatal("BR-24", label + " nennt keinen Nettobetrag (BT-131).", {"BT-131"}, line);
    check_decimals(run, "BR-DEC-23", net, label + ": Der Nettobetrag", "BT-131");

    const Element name = ubl ? at(line, {"Item", "Name"}) : at(line, {"SpecifiedTradeProduct", "Name"});
    if (blank(name)) run.fatal("BR-25", label + " nennt keinen Artikelnamen (BT-153).", {"BT-153"}, name ? name : line);

    // Lists rather than single elements, because price_not_negative() accepts a line when any one
    // of its prices is not negative. In UBL the gross price is the BaseAmount of the allowance
    // inside Price; CII has a separate element for it.
    std::vector<Element> net_prices, gross_prices;
    if (ubl) {
        for (Element price : all(line, "Price")) {
            for (Element a : all(price, "PriceAmount")) net_prices.push_back(a);
            for (Element ac : all(price, "AllowanceCharge"))
                for (Element b : all(ac, "BaseAmount")) gross_prices.push_back(b);
        }
    } else {
        const Element agreement = at(line, {"SpecifiedLineTradeAgreement"});
        for (Element price : all(agreement, "NetPriceProductTradePrice"))
            for (Element a : all(price, "ChargeAmount")) net_prices.push_back(a);
        for (Element price : all(agreement, "GrossPriceProductTradePrice"))
            for (Element a : all(price, "ChargeAmount")) gross_prices.push_back(a);
    }
    // Without a net price BR-27 follows as well, since the next call passes true for required. A
    // missing gross price passes silently.
    if (net_prices.empty()) run.fatal("BR-26", label + " nennt keinen Nettopreis (BT-146).", {"BT-146"}, line);
    price_not_negative(run, "BR-27", net_prices, line, label, "Nettopreis", "BT-146", true);
    price_not_negative(run, "BR-28", gross_prices, line, label, "Bruttopreis", "BT-148", false);

    // at() takes just the first Item or settlement, but any of its tax elements may supply the
    // category, provided VAT type and code sit in the same one.
    bool category = false;
    if (ubl) {
        for (Element tax : all(at(line, {"Item"}), "ClassifiedTaxCategory"))
            if (ubl_vat_scheme(tax) && exists(tax, "ID")) category = true;
    } else {
        for (Element tax : all(at(line, {"SpecifiedLineTradeSettlement"}), "ApplicableTradeTax"))
            if (cii_vat_type(tax) && exists(tax, "CategoryCode")) category = true;
    }
    if (!category) run.fatal("BR-CO-04", label + " nennt keine Umsatzsteuerkategorie (BT-151).", {"BT-151"}, line);

    // The line's period (BG-26).
    const std::vector<Element> periods =
        ubl ? all(line, "InvoicePeriod") : all(at(line, {"SpecifiedLineTradeSettlement"}), "BillingSpecifiedPeriod");
    // One period can raise BR-30 or BR-CO-20 but not both: a reversal needs both date elements,
    // the second finding needs both to be absent.
    for (Element period : periods) {
        std::string start, end;
        if (period_reversed(run, period, start, end))
            run.fatal(
                "BR-30",
                label + ": Der Abrechnungszeitraum (BG-26) endet (" + end + ") vor seinem Beginn (" + start + ").",
                {"BT-134", "BT-135"}, period);
        // UBL does not go through period_empty() here, because that function also accepts a
        // DescriptionCode as content. A period with nothing but that code is reported, as this
        // rule asks for a date.
        const bool has_date =
            ubl ? (exists(period, "StartDate") || exists(period, "EndDate")) : !period_empty(run, period);
        if (!has_date)
            run.fatal("BR-CO-20",
                      label +
                          ": Der Abrechnungszeitraum (BG-26) nennt weder Beginn (BT-134) noch "
                          "Ende (BT-135).",
                      {"BT-134", "BT-135"}, period);
    }

    // CII allowances are left out here because check_lines() reaches them through the line
    // settlements; handling them in both places would report them twice.
    if (ubl) {
        allowances_and_charges(run, line, true);
        // In this branch a schemeID or listID that is present but empty passes; the CII checks
        // treat a blank one as missing.
        for (Element standard : all(at(line, {"Item"}), "StandardItemIdentification"))
            for (Element standard_id : all(standard, "ID"))
                if (!attribute(standard_id, "schemeID"))
                    run.fatal("BR-64",
                              label + ": Die Artikelkennung " + Run::quoted(standard_id.text()) +
                                  " (BT-157) nennt kein Schema (BT-157-1).",
                              {"BT-157", "BT-157-1"}, standard_id);
        for (Element classification : all(at(line, {"Item"}), "CommodityClassification"))
            for (Element code : all(classification, "ItemClassificationCode"))
                if (!attribute(code, "listID"))
                    run.fatal("BR-65",
                              label + ": Die Artikelklassifizierung " + Run::quoted(code.text()) +
                                  " (BT-158) nennt kein Klassifizierungsschema (BT-158-1).",
                              {"BT-158", "BT-158-1"}, code);
    } else {
        const Element global = at(line, {"SpecifiedTradeProduct", "GlobalID"});
        // attribute() gives nullopt for a missing element too, so the test of global in the
        // condition below is what keeps lines without a GlobalID free of a finding.
        const auto scheme = attribute(global, "schemeID");
        if (global && (!scheme || normalize_space(*scheme).empty()))
            run.fatal("BR-64",
                      label + ": Die Artikelkennung " + Run::quoted(global.text()) +
                          " (BT-157) nennt kein Schema (BT-157-1).",
                      {"BT-157", "BT-157-1"}, global);
    }
}

}  // namespace

// Runs the line and allowance rules over the whole document. The UBL part ends with its own
// return, so the rest may rely on CII accessors such as cii_settlement(), which is empty for UBL.
void check_lines(Run& run) {
    const Element root = run.root();
    if (run.ubl()) {
        // Only entries directly under the root count as document level; line_rules() takes care of
        // those on the lines.
        allowances_and_charges(run, root, false);
        for (Element line : find_all(root, {"InvoiceLine", "CreditNoteLine"})) line_rules(run, line);
        // Collected from the whole tree rather than line by line, which is why the message carries
        // no line label.
        for (Element property : find_all(root, {"AdditionalItemProperty"}))
            if (!exists(property, "Name") || !exists(property, "Value"))
                run.fatal("BR-54",
                          "Eine Artikeleigenschaft (BG-32) nennt nicht zugleich Namen (BT-160) und "
                          "Wert (BT-161).",
                          {"BT-160", "BT-161"}, property);
        return;
    }

    for (Element settlement : find_all(root, {"ApplicableHeaderTradeSettlement"}))
        allowances_and_charges(run, settlement, false);
    for (Element settlement : find_all(root, {"SpecifiedLineTradeSettlement"}))
        allowances_and_charges(run, settlement, true);
    // Kept in a variable because BR-CO-18 below depends on it: an invoice without any line does
    // not raise that finding here.
    const auto lines = find_all(root, {"IncludedSupplyChainTradeLineItem"});
    for (Element line : lines) line_rules(run, line);
    // Each line requires a VAT breakdown; one finding says it for all of them.
    if (!lines.empty() && !exists(run.cii_settlement(), "ApplicableTradeTax"))
        run.fatal("BR-CO-18", "Die Rechnung enthält keine Umsatzsteueraufschlüsselung (BG-23).", {"BG-23"},
                  run.cii_settlement());
    // CII gives the property's name in Description, where UBL uses Name.
    for (Element characteristic : find_all(root, {"ApplicableProductCharacteristic"}))
        if (!exists(characteristic, "Description") || !exists(characteristic, "Value"))
            run.fatal("BR-54",
                      "Eine Artikeleigenschaft (BG-32) nennt nicht zugleich Namen (BT-160) und "
                      "Wert (BT-161).",
                      {"BT-160", "BT-161"}, characteristic);
    for (Element classification : find_all(root, {"DesignatedProductClassification"})) {
        const Element code = at(classification, {"ClassCode"});
        // BR-65 concerns a code that lacks its list, so a classification without a ClassCode is
        // passed over.
        if (!code) continue;
        const auto list = attribute(code, "listID");
        if (!list || normalize_space(*list).empty())
            run.fatal("BR-65",
                      "Die Artikelklassifizierung " + Run::quoted(code.text()) +
                          " (BT-158) nennt kein Klassifizierungsschema (BT-158-1).",
                      {"BT-158", "BT-158-1"}, code);
    }
}

}  // namespace kolvaro::checks::core
