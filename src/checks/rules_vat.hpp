#pragma once
// The VAT category rules (BR-S, BR-Z, BR-E, BR-AE, BR-IC, BR-G, BR-O, BR-AF, BR-AG) and the
// split-payment rules (BR-B). Internal to src/checks.
//
// The nine categories follow one pattern of ten rules (-01 the breakdown for the category, -02…-04
// the identifiers a line, allowance or charge of the category needs, -05…-07 its VAT rate, -08
// the taxable amount, -09 the tax amount, -10 the exemption reason); the table below says how each
// category fills it in. The two syntaxes bind the pattern differently in detail (which scheme
// filter, which tolerance, which elements count) and the official verdicts follow those details,
// so each syntax has its own evaluation over the element tree; both report through the same
// German messages here.

#include <optional>
#include <string>
#include <string_view>

#include "checks/rule_module.hpp"
#include "model/decimal.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::checks::vat {

// What the rate of a line, allowance or charge of a category must be.
enum class RateRule {
    positive,      // greater than zero
    zero,          // exactly zero
    non_negative,  // zero or greater
    absent,        // no rate at all
};

// Which identifiers a line, allowance or charge of the category needs (-02…-04).
enum class IdentifierRule {
    seller_any,           // BT-31, BT-32 or BT-63
    seller_vat,           // BT-31 or BT-63
    seller_and_buyer_ae,  // (BT-31, BT-32 or BT-63) and (BT-48 or BT-47)
    seller_and_buyer_ic,  // (BT-31 or BT-63) and BT-48
    none_allowed,         // none of BT-31, BT-63, BT-48
};

struct Category {
    std::string_view code;    // "S"
    std::string_view family;  // "BR-S"
    std::string_view name;    // German: "Standardsatz"
    // S, L and M are charged at a rate: one breakdown per rate, the taxable amount per rate with
    // a tolerance, the tax amount computed. The others carry no tax: one breakdown, tax zero.
    bool rated = false;
    bool exemption_required = false;  // -10: reason required (true) or forbidden (false)
    RateRule line_rate_ubl = RateRule::zero;
    RateRule line_rate_cii = RateRule::zero;  // the CII binding wants IGIC above zero
    IdentifierRule identifiers = IdentifierRule::seller_any;
};

// The nine categories in the order their rules are listed.
const std::vector<Category>& categories();
const Category* category(std::string_view code);

// The rule id of a category's rule: rule_id(S, 8) = "BR-S-08".
std::string rule_id(const Category& category, int number);

// Where a category code was found.
enum class Place { line, allowance, charge };

// --- the parties' identifiers, as each syntax binding reads them -------------------------------

struct PartyIdentifiers {
    bool seller_vat = false;          // BT-31
    bool seller_any = false;          // BT-31 or BT-32
    bool representative_vat = false;  // BT-63
    bool buyer_vat = false;           // BT-48
    bool buyer_legal = false;         // BT-47
    reader::Element seller_vat_element, representative_vat_element, buyer_vat_element;
};

// Whether the identifiers satisfy the category's rule.
bool identifiers_satisfied(IdentifierRule rule, const PartyIdentifiers& ids);

// Whether a rate satisfies the rule. `present` says whether the rate element exists at all.
bool rate_satisfied(RateRule rule, bool present, const model::Decimal& rate);

// --- messages, shared by both syntaxes ------------------------------------------------------

class Reporter {
public:
    explicit Reporter(FindingSink& sink) : sink_(sink) {}

    // -01: the breakdown does not list the category as often as its use requires.
    // `uses` counts the lines, allowances and charges naming it, `breakdowns` the breakdowns.
    void breakdown_count(const Category& c, std::size_t uses, std::size_t breakdowns, reader::Element element);
    // -02…-04
    void identifiers(const Category& c, Place place, const PartyIdentifiers& ids, reader::Element element);
    // -05…-07; `rate` is absent when the element does not exist.
    void rate(const Category& c, Place place, RateRule rule, const std::optional<std::string>& rate,
              reader::Element element);
    // -08. `rate` is empty for the unrated categories. `computed` is what the lines, allowances
    // and charges of the category add up to; `has_lines` false when nothing contributes (rated:
    // nothing at that rate; unrated: the invoice has no lines, which the binding requires).
    void taxable_amount(const Category& c, std::string_view rate, std::string_view declared,
                        const model::Decimal& computed, std::string_view currency, bool has_lines,
                        reader::Element element);
    // -09 for the rated categories: declared against taxable × rate.
    void tax_amount_rated(const Category& c, std::string_view rate, std::string_view taxable, std::string_view declared,
                          const model::Decimal& expected, std::string_view currency, reader::Element element);
    // -09 for the others: the tax amount must be zero.
    void tax_amount_zero(const Category& c, std::string_view declared, std::string_view currency,
                         reader::Element element);
    // -10
    void exemption(const Category& c, std::string_view reason_text, std::string_view reason_code,
                   reader::Element element);
    // BR-IC-11, BR-IC-12
    void intra_community_delivery_date(reader::Element element);
    void intra_community_country(reader::Element element);
    // BR-O-11…14: `other` is the other category found.
    void not_subject_mixed(int number, std::string_view other, reader::Element element);
    // BR-B-01, BR-B-02
    void split_payment_country(std::string_view country, reader::Element element);
    void split_payment_with_standard(reader::Element element);

private:
    FindingSink& sink_;
};

// --- the two syntaxes ------------------------------------------------------------------------

void run_ubl(reader::Element root, Reporter& reporter);
void run_cii(reader::Element root, Reporter& reporter);

}  // namespace kolvaro::checks::vat
