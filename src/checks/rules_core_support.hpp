#pragma once
// What the core rules (BR-*, BR-CO-*, BR-DEC-*) share. Internal to src/checks.
//
// The core rules are bound to each syntax's own elements: which element a rule is about, whether
// a value is compared as text or as a number, whether an indicator is read as text or as a
// boolean, all differ between CII and UBL, and the official verdicts depend on those details.
// So these rules look at the element tree through the small helpers below, with exact decimal
// arithmetic from the model's Decimal.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/rule_module.hpp"
#include "model/decimal.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::checks::core {

using model::Decimal;
using reader::Element;

// --- reading elements -------------------------------------------------------------------------
// Lookups match a local name only in the namespace the invoice's syntax gives it (cac or cbc in
// UBL; rsm, ram or udt in CII), since the official rules address elements by qualified name: a
// cac element written in the document's default namespace is not there for them.

// The first child along a path of local names; absent as soon as one link is missing.
Element at(Element element, std::initializer_list<std::string_view> path);
// Every child with this local name, in order.
std::vector<Element> all(Element element, std::string_view local);
// Every element below `root` (root included) whose local name is one of `locals`, in document
// order.
std::vector<Element> find_all(Element root, std::initializer_list<std::string_view> locals);
bool exists(Element element, std::string_view local);

// The attribute's value, or nothing when the element lacks it (an empty attribute is present).
std::optional<std::string_view> attribute(Element element, std::string_view local);

// XPath normalize-space: XML whitespace trimmed and runs collapsed to one space.
std::string normalize_space(std::string_view text);
// normalize-space(element) = '' (also for an absent element).
bool blank(Element element);
// normalize-space(upper-case(text)), for the tax scheme tests.
std::string upper_normalized(std::string_view text);

// A UBL holder (TaxCategory, ClassifiedTaxCategory, PartyTaxScheme) whose TaxScheme/ID reads
// "VAT" after normalize-space(upper-case(…)).
bool ubl_vat_scheme(Element holder);
// A CII holder (ApplicableTradeTax, CategoryTradeTax) with a TypeCode "VAT" after upper-case(…);
// `normalized` also collapses whitespace, as some of the official rules do.
bool cii_vat_type(Element holder, bool normalized = false);

// string-length(substring-after(text, '.')): characters after the first point, 0 without one.
std::size_t chars_after_point(Element element);

// The element's text as xs:decimal; not a number when absent, empty or malformed.
Decimal number(Element element);

// How an allowance/charge indicator reads. `as_boolean` follows the xs:boolean cast ("true",
// "1", "false", "0", surrounding whitespace allowed); otherwise the text must be exactly
// "true" or "false".
enum class Indicator { allowance, charge, unreadable };
Indicator read_indicator(Element indicator, bool as_boolean);

// --- the run ----------------------------------------------------------------------------------

// One run of the core rules over one invoice; it lives for one call and reports into its sink.
class Run {
public:
    Run(const CheckContext& context, FindingSink& sink);

    bool ubl() const { return ubl_; }
    bool cii() const { return !ubl_; }
    Element root() const { return root_; }

    // The invoice currency (BT-5) as written, trimmed; empty when the invoice names none.
    const std::string& currency() const { return currency_; }

    // The amount in German form with its currency (its @currencyID, else the invoice's):
    // "1.234,00 EUR"; a text that is not a number quoted. "fehlt" for an absent element.
    std::string amount(Element element) const;
    // A computed amount in the currency of `like` (or the invoice's).
    std::string amount(const Decimal& value, Element like = {}) const;
    // A percentage or quantity as written ("19", "7,5").
    std::string decimal(Element element) const;
    // The text as written, quoted: „abc“.
    static std::string quoted(std::string_view text);

    void fatal(std::string_view rule, std::string message, std::vector<std::string> terms, Element element) {
        sink_.fatal(rule, std::move(message), std::move(terms), element);
    }
    void warning(std::string_view rule, std::string message, std::vector<std::string> terms, Element element) {
        sink_.warning(rule, std::move(message), std::move(terms), element);
    }

    // When an amount a rule computes with is present but not a number, reports it under that
    // rule and returns true: the rule cannot be judged, and the user learns which value to fix.
    bool not_a_number(std::string_view rule, Element element, std::string_view name, std::string_view term);

    // The settlement, agreement and delivery blocks of a CII invoice (absent for UBL).
    Element cii_transaction() const;
    Element cii_settlement() const;
    Element cii_agreement() const;

private:
    FindingSink& sink_;
    Element root_;
    bool ubl_ = false;
    std::string currency_;
};

// Maximum two decimals (BR-DEC-*): reports when the amount has more.
void check_decimals(Run& run, std::string_view rule, Element amount, std::string_view name, std::string_view term);

// A CII VAT breakdown of category O, L or M (with type VAT): the official rules judge it under
// that category's rules only, so the general breakdown rules (BR-45…BR-48, BR-CO-03, BR-CO-17,
// BR-DEC-19, BR-DEC-20) leave it alone.
bool cii_breakdown_left_to_category_rules(Element tax);

// The DateTimeString children of a CII date container that are in format 102.
std::vector<Element> cii_102(Element container);

// A period whose end lies before its start (BR-29, BR-30); the dates for the message.
bool period_reversed(const Run& run, Element period, std::string& start_text, std::string& end_text);
// A period with neither start nor end (BR-CO-19, BR-CO-20); UBL counts a description code.
bool period_empty(const Run& run, Element period);

// The parts of the core rules, each over the whole invoice.
void check_document(Run& run);  // rules_core.cpp: the invoice, its parties and references
void check_lines(Run& run);     // rules_core_lines.cpp: lines, allowances and charges
void check_totals(Run& run);    // rules_core_totals.cpp: totals and the VAT breakdown

}  // namespace kolvaro::checks::core
