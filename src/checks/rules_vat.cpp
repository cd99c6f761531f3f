// The VAT category and split-payment rules: the category table, the German messages and the
// dispatch to the syntax's own evaluation.

#include "checks/rules_vat.hpp"

#include <cstdio>

#include "checks/amount_text.hpp"
#include "checks/xml_names.hpp"

namespace kolvaro::checks {

namespace vat {

// Hands out one shared table that is built on the first call and is const from then on. Pointers
// into it, such as those category() returns, therefore stay valid for the rest of the run.
const std::vector<Category>& categories() {
    // Rows are positional: code, rule family, German name, rated, exemption required, UBL rate
    // rule, CII rate rule, identifier rule. Code and family can differ (K reports under BR-IC, L
    // under BR-AF, M under BR-AG), so rule ids must come from the family. L is the one row whose
    // two rate rules differ: a 0 % rate passes in UBL and fails in CII.
    static const std::vector<Category> table = {
        {"S", "BR-S", "Standardsatz", true, false, RateRule::positive, RateRule::positive, IdentifierRule::seller_any},
        {"Z", "BR-Z", "Nullsatz", false, false, RateRule::zero, RateRule::zero, IdentifierRule::seller_any},
        {"E", "BR-E", "steuerbefreit", false, true, RateRule::zero, RateRule::zero, IdentifierRule::seller_any},
        {"AE", "BR-AE", "Steuerschuldnerschaft des Leistungsempfängers", false, true, RateRule::zero, RateRule::zero,
         IdentifierRule::seller_and_buyer_ae},
        {"K", "BR-IC", "innergemeinschaftliche Lieferung", false, true, RateRule::zero, RateRule::zero,
         IdentifierRule::seller_and_buyer_ic},
        {"G", "BR-G", "Ausfuhr aus der EU", false, true, RateRule::zero, RateRule::zero, IdentifierRule::seller_vat},
        {"O", "BR-O", "nicht steuerbar", false, true, RateRule::absent, RateRule::absent, IdentifierRule::none_allowed},
        {"L", "BR-AF", "IGIC (Kanarische Inseln)", true, false, RateRule::non_negative, RateRule::positive,
         IdentifierRule::seller_any},
        {"M", "BR-AG", "IPSI (Ceuta und Melilla)", true, false, RateRule::non_negative, RateRule::non_negative,
         IdentifierRule::seller_any},
    };
    return table;
}

// Compares the code exactly, with no trimming or case folding, so callers must pass it already
// cleaned. B (split payment) has no row and yields nullptr like an unknown code.
const Category* category(std::string_view code) {
    for (const Category& c : categories())
        if (c.code == code) return &c;
    // Callers have to test for this before using the result.
    return nullptr;
}

// Pads to two digits, so 8 with family BR-IC gives "BR-IC-08" and 10 gives "BR-IC-10".
std::string rule_id(const Category& category, int number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return std::string(category.family) + "-" + digits;
}

// A tax representative's VAT number stands in for the seller's in both seller tests.
// Reporter::identifiers calls this again to find out why a finding was raised, so a change here
// must be matched there.
bool identifiers_satisfied(IdentifierRule rule, const PartyIdentifiers& ids) {
    const bool seller_any = ids.seller_any || ids.representative_vat;
    const bool seller_vat = ids.seller_vat || ids.representative_vat;
    switch (rule) {
        case IdentifierRule::seller_any:
            return seller_any;
        case IdentifierRule::seller_vat:
            return seller_vat;
        case IdentifierRule::seller_and_buyer_ae:
            return seller_any && (ids.buyer_vat || ids.buyer_legal);
        case IdentifierRule::seller_and_buyer_ic:
            return seller_vat && ids.buyer_vat;
        case IdentifierRule::none_allowed:
            // Checks the VAT numbers alone: a seller with just a tax number (BT-32), or a buyer
            // with just a legal registration (BT-47), still passes.
            return !ids.seller_vat && !ids.representative_vat && !ids.buyer_vat;
    }
    // The switch returns for all five enumerators, so this is reached just for a value outside the
    // enum.
    return true;
}

// The "absent" rule is settled first because it looks at the element's existence and not at its
// value: an empty rate element already breaks it. For the other rules a missing or non-numeric
// rate fails before its sign is looked at.
bool rate_satisfied(RateRule rule, bool present, const model::Decimal& rate) {
    if (rule == RateRule::absent) return !present;
    if (!present || !rate.is_number()) return false;
    switch (rule) {
        case RateRule::positive:
            return rate.sign() > 0;
        case RateRule::zero:
            return rate.sign() == 0;
        case RateRule::non_negative:
            return rate.sign() >= 0;
        case RateRule::absent:
            // Already answered at the top of the function; the case is listed so that the switch
            // covers the whole enum.
            break;
    }
    return true;
}

// --- messages ---------------------------------------------------------------------------------

namespace {

using xml::normalize_space;

// Wraps the text in German quotation marks, low at the start and high at the end.
std::string quoted(std::string_view text) {
    return "„" + std::string(text) + "“";
}

// „Standardsatz“ (S)
std::string named(const Category& c) {
    return quoted(c.name) + " (" + std::string(c.code) + ")";
}

// Takes the rate as text, as it stands in the invoice, and leaves the number format to
// format_decimal.
std::string percent(std::string_view rate) {
    return format_decimal(rate) + " %";
}

// Gives the start of a sentence in the nominative, with article and business group; identifiers()
// continues it with a verb.
const char* place_subject(Place place) {
    switch (place) {
        case Place::line:
            return "Eine Rechnungsposition (BG-25)";
        case Place::allowance:
            return "Ein Nachlass auf Dokumentebene (BG-20)";
        case Place::charge:
            return "Ein Zuschlag auf Dokumentebene (BG-21)";
    }
    return "";
}

// The term holding the category code at that place. It leads the term list of the identifier and
// rate findings.
const char* category_term(Place place) {
    switch (place) {
        case Place::line:
            return "BT-151";
        case Place::allowance:
            return "BT-95";
        case Place::charge:
            return "BT-102";
    }
    return "";
}

const char* rate_term(Place place) {
    switch (place) {
        case Place::line:
            return "BT-152";
        case Place::allowance:
            return "BT-96";
        case Place::charge:
            return "BT-103";
    }
    return "";
}

// Position of the place within a group of three consecutive rules. Added to 2 it selects the
// identifier rule and added to 5 the rate rule, so a charge gives -04 and -07.
int place_offset(Place place) {
    switch (place) {
        case Place::line:
            return 0;
        case Place::allowance:
            return 1;
        case Place::charge:
            return 2;
    }
    return 0;
}

// Joins as in running German text: one part stands alone, two become "a und b", three become "a, b
// und c". An empty list gives an empty string.
std::string join_list(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += (i + 1 == parts.size()) ? " und " : ", ";
        out += parts[i];
    }
    return out;
}

}  // namespace

// Words a mismatch the caller has already established; the counts merely choose the sentence.
// Called with one breakdown and at least one use, it would still complain of a repeated category.
void Reporter::breakdown_count(const Category& c, std::size_t uses, std::size_t breakdowns, reader::Element element) {
    std::string message;
    // Tested before the uses, so two zero counts would be worded as a missing breakdown.
    if (breakdowns == 0) {
        message = "Rechnungspositionen, Nachlässe oder Zuschläge tragen die Umsatzsteuerkategorie " + named(c) +
                  ", die Umsatzsteueraufschlüsselung (BG-23) enthält diese Kategorie aber nicht.";
    } else if (uses == 0) {
        message = "Die Umsatzsteueraufschlüsselung (BG-23) enthält die Kategorie " + named(c) +
                  ", aber keine Rechnungsposition, kein Nachlass und kein Zuschlag trägt sie.";
    } else {
        // Both counts are above zero here, so the complaint is repetition: two breakdowns read
        // "2-mal". That fits the categories limited to a single breakdown, not the rated ones,
        // which have one per rate.
        message = "Die Umsatzsteueraufschlüsselung (BG-23) enthält die Kategorie " + named(c) + " " +
                  std::to_string(breakdowns) + "-mal; sie darf nur einmal vorkommen.";
    }
    sink_.fatal(rule_id(c, 1), std::move(message), {"BT-118", "BT-151", "BT-95", "BT-102"}, element);
}

// The caller decides that the rule failed; this method works out the reason from the same
// identifiers and names the missing or forbidden ones. The place sets the rule number: an AE
// charge gives 2 + 2, hence BR-AE-04.
void Reporter::identifiers(const Category& c, Place place, const PartyIdentifiers& ids, reader::Element element) {
    const std::string subject = std::string(place_subject(place)) + " mit der Umsatzsteuerkategorie " + named(c);
    std::string message;
    std::vector<std::string> terms;
    if (identifiers_satisfied(c.identifiers, ids)) {
        // The identifiers are there; the UBL binding still fails an S line outside the VAT scheme.
        sink_.fatal(rule_id(c, 2 + place_offset(place)),
                    subject +
                        " nennt nicht das Steuerschema „VAT“; die Kategorie gilt nur unter "
                        "diesem Schema.",
                    {category_term(place), "BT-31", "BT-32", "BT-63"}, element);
        // Leaving here lets the switch below rely on the identifier rule really being broken.
        return;
    }
    // The same folding of the representative into the seller as in identifiers_satisfied. If the
    // two drifted apart, the lists built below could end up empty and leave a gap in the sentence.
    const bool seller_any = ids.seller_any || ids.representative_vat;
    const bool seller_vat = ids.seller_vat || ids.representative_vat;
    switch (c.identifiers) {
        case IdentifierRule::seller_any:
            message = subject +
                      " verlangt die Umsatzsteuer-Identifikationsnummer des Verkäufers (BT-31), seine "
                      "Steuernummer (BT-32) oder die Umsatzsteuer-Identifikationsnummer seines "
                      "Steuervertreters (BT-63); die Rechnung enthält keine davon.";
            terms = {"BT-31", "BT-32", "BT-63"};
            break;
        case IdentifierRule::seller_vat:
            message = subject +
                      " verlangt die Umsatzsteuer-Identifikationsnummer des Verkäufers (BT-31) oder die "
                      "seines Steuervertreters (BT-63); die Rechnung enthält keine davon.";
            terms = {"BT-31", "BT-63"};
            break;
        case IdentifierRule::seller_and_buyer_ae:
        case IdentifierRule::seller_and_buyer_ic: {
            // Reverse charge accepts more on both sides: a tax number for the seller and a legal
            // registration for the buyer. The intra-community rule insists on VAT numbers, and
            // this flag switches between the two throughout the case.
            const bool ae = c.identifiers == IdentifierRule::seller_and_buyer_ae;
            std::vector<std::string> missing;
            // This test and the buyer test below are the negated halves of the rule. Since the
            // rule failed, at least one holds and the list has one or two entries.
            if (ae ? !seller_any : !seller_vat) {
                missing.push_back(ae ? "die Umsatzsteuer-Identifikationsnummer des Verkäufers (BT-31), "
                                       "seine Steuernummer (BT-32) oder die Umsatzsteuer-"
                                       "Identifikationsnummer seines Steuervertreters (BT-63)"
                                     : "die Umsatzsteuer-Identifikationsnummer des Verkäufers (BT-31) "
                                       "oder die seines Steuervertreters (BT-63)");
            }
            if (ae ? !(ids.buyer_vat || ids.buyer_legal) : !ids.buyer_vat) {
                missing.push_back(ae ? "die Umsatzsteuer-Identifikationsnummer des Käufers (BT-48) oder "
                                       "seine Registernummer (BT-47)"
                                     : "die Umsatzsteuer-Identifikationsnummer des Käufers (BT-48)");
            }
            // The verb ending follows the number of entries, giving "sie fehlt." for one side and
            // "sie fehlen." for both. A group of alternatives such as BT-48 or BT-47 counts as one
            // entry.
            message = subject + " verlangt " + join_list(missing) + "; sie fehl" + (missing.size() > 1 ? "en." : "t.");
            // Lists the identifiers of both sides, even when the message names just one side as
            // missing.
            terms = ae ? std::vector<std::string>{"BT-31", "BT-32", "BT-63", "BT-48", "BT-47"}
                       : std::vector<std::string>{"BT-31", "BT-63", "BT-48"};
            break;
        }
        case IdentifierRule::none_allowed: {
            // The reverse of the other cases: collects what is there and should not be. The three
            // tests mirror none_allowed in identifiers_satisfied, so at least one entry is found.
            std::vector<std::string> present;
            if (ids.seller_vat) present.push_back("die des Verkäufers (BT-31)");
            if (ids.representative_vat) present.push_back("die seines Steuervertreters (BT-63)");
            if (ids.buyer_vat) present.push_back("die des Käufers (BT-48)");
            message = subject + " erlaubt keine Umsatzsteuer-Identifikationsnummern; die Rechnung enthält " +
                      join_list(present) + ".";
            terms = {"BT-31", "BT-63", "BT-48"};
            // Without a position from the caller, the finding points at a forbidden identifier:
            // the seller's if its element exists, then the representative's, and the buyer's as
            // the untested last choice.
            if (element.absent())
                element = !ids.seller_vat_element.absent()           ? ids.seller_vat_element
                          : !ids.representative_vat_element.absent() ? ids.representative_vat_element
                                                                     : ids.buyer_vat_element;
            break;
        }
    }
    // Added once after the switch, so the cases list identifiers alone and the category term still
    // comes first.
    terms.insert(terms.begin(), category_term(place));
    sink_.fatal(rule_id(c, 2 + place_offset(place)), std::move(message), std::move(terms), element);
}

// The rule is a parameter and not read from the category, because a category carries one rate rule
// for UBL and another for CII. The place sets the number: a line gives -05, an allowance -06, a
// charge -07.
void Reporter::rate(const Category& c, Place place, RateRule rule, const std::optional<std::string>& rate,
                    reader::Element element) {
    const std::string subject = "Der Umsatzsteuersatz (" + std::string(rate_term(place)) + ") " +
                                (place == Place::line        ? "einer Rechnungsposition"
                                 : place == Place::allowance ? "eines Nachlasses"
                                                             : "eines Zuschlags") +
                                " mit der Kategorie " + named(c);
    std::string message;
    if (rule == RateRule::absent) {
        // Here the fault is that a rate exists at all, so an element without content is reported
        // as an empty value instead of being passed to percent().
        message = std::string(place == Place::line        ? "Eine Rechnungsposition"
                              : place == Place::allowance ? "Ein Nachlass"
                                                          : "Ein Zuschlag") +
                  " mit der Kategorie " + named(c) + " darf keinen Umsatzsteuersatz (" + rate_term(place) +
                  ") angeben; angegeben ist " +
                  (rate && !normalize_space(*rate).empty() ? percent(*rate) : "ein leerer Wert") + ".";
    } else {
        const char* requirement = rule == RateRule::positive ? "muss größer als 0 % sein"
                                  : rule == RateRule::zero   ? "muss 0 % sein"
                                                             : "darf nicht negativ sein";
        // Keeps three situations apart: no element (nullopt), an element without content, and a
        // value that breaks the requirement. The optional must stay unset for a missing element,
        // or the user would be told that it is empty.
        message = subject + " " + requirement + "; " +
                  (!rate                            ? std::string("er fehlt.")
                   : normalize_space(*rate).empty() ? std::string("er ist leer.")
                                                    : "angegeben ist " + percent(*rate) + ".");
    }
    sink_.fatal(rule_id(c, 5 + place_offset(place)), std::move(message), {category_term(place), rate_term(place)},
                element);
}

// The declared amount arrives as text and the comparison has been made by the caller. The order of
// the branches matters: a missing amount comes first, then the two cases where nothing
// contributes, then a real difference.
void Reporter::taxable_amount(const Category& c, std::string_view rate, std::string_view declared,
                              const model::Decimal& computed, std::string_view currency, bool has_lines,
                              reader::Element element) {
    std::string subject = "Der steuerpflichtige Betrag (BT-116) der Kategorie " + named(c);
    // An empty rate marks an unrated category, so the sentence leaves the rate out. The same test
    // separates the two branches for an invoice without contributing lines.
    if (!rate.empty()) subject += " zum Satz von " + percent(rate);
    std::string message;
    // Takes the amount as missing just when its text is empty after normalising. Text that is
    // present but not a number goes on to the later branches and is shown as declared.
    if (!model::Decimal::parse(declared).is_number() && normalize_space(declared).empty()) {
        message = subject + " fehlt.";
    } else if (!has_lines && !rate.empty()) {
        message = subject + " ist " + format_amount(declared, currency) +
                  ", aber keine Rechnungsposition, kein Nachlass und kein Zuschlag trägt diese "
                  "Kategorie zu diesem Satz.";
    } else if (!has_lines) {
        message = subject + " ist " + format_amount(declared, currency) +
                  "; die Rechnung enthält keine Rechnungsposition (BG-25), aus der er sich ergibt.";
    } else {
        // The one branch that uses the computed sum; where nothing contributes, the messages leave
        // it out.
        message = subject + " ist " + format_amount(declared, currency) +
                  "; die Rechnungspositionen, Nachlässe und Zuschläge dieser Kategorie ergeben " +
                  format_amount(computed.to_string(), currency) + ".";
    }
    sink_.fatal(rule_id(c, 8), std::move(message), {"BT-116", "BT-131", "BT-92", "BT-99"}, element);
}

// The expected tax comes from the caller and is not calculated here. With a taxable amount of 100,
// a rate of 19 and an expected tax of 19, the message sets out 100 × 19 % = 19 beside the declared
// figure.
void Reporter::tax_amount_rated(const Category& c, std::string_view rate, std::string_view taxable,
                                std::string_view declared, const model::Decimal& expected, std::string_view currency,
                                reader::Element element) {
    std::string message = "Der Steuerbetrag (BT-117) der Kategorie " + named(c);
    if (normalize_space(declared).empty()) {
        message += " fehlt.";
    } else if (!expected.is_number()) {
        // A product that is not a number means that one of its factors was unusable, so the
        // message names both factors instead of printing a result.
        message += " ist " + format_amount(declared, currency) +
                   "; er lässt sich nicht nachrechnen, weil der steuerpflichtige Betrag (BT-116) "
                   "oder der Satz (BT-119) fehlt oder keine Zahl ist.";
    } else {
        message += " ist " + format_amount(declared, currency) + "; " + format_amount(taxable, currency) + " × " +
                   percent(rate) + " ergeben " + format_amount(expected.to_string(), currency) + ".";
    }
    sink_.fatal(rule_id(c, 9), std::move(message), {"BT-117", "BT-116", "BT-119"}, element);
}

// Shares rule number -09 with the rated variant, but cites just BT-117 since neither base nor rate
// plays a part.
void Reporter::tax_amount_zero(const Category& c, std::string_view declared, std::string_view currency,
                               reader::Element element) {
    std::string message = "Der Steuerbetrag (BT-117) der Kategorie " + named(c);
    if (normalize_space(declared).empty())
        message += " fehlt; er muss 0 sein.";
    else
        message += " muss 0 sein; angegeben ist " + format_amount(declared, currency) + ".";
    sink_.fatal(rule_id(c, 9), std::move(message), {"BT-117"}, element);
}

// One rule number covers two opposite faults, and the category's flag picks which is meant: for E,
// AE, K, G and O a reason is missing, for S, Z, L and M one is given that must not be. The caller
// must have found the matching fault.
void Reporter::exemption(const Category& c, std::string_view reason_text, std::string_view reason_code,
                         reader::Element element) {
    std::string message;
    if (c.exemption_required) {
        message = "Die Umsatzsteueraufschlüsselung der Kategorie " + named(c) +
                  " nennt keinen Befreiungsgrund: weder einen Text (BT-120) noch einen Code "
                  "(BT-121).";
    } else {
        // Text and code are both quoted when both have content. The list stays empty when the
        // elements exist without content, and the message then speaks of an empty reason.
        std::vector<std::string> given;
        if (!normalize_space(reason_text).empty()) given.push_back(quoted(normalize_space(reason_text)));
        if (!normalize_space(reason_code).empty()) given.push_back(quoted(normalize_space(reason_code)));
        message = "Die Umsatzsteueraufschlüsselung der Kategorie " + named(c) +
                  " darf keinen Befreiungsgrund (BT-120, BT-121) nennen; angegeben ist " +
                  (given.empty() ? std::string("ein leerer Befreiungsgrund") : join_list(given)) + ".";
    }
    sink_.fatal(rule_id(c, 10), std::move(message), {"BT-120", "BT-121"}, element);
}

// Either of the two, date or period, is enough, so this is meant for invoices lacking both. The id
// is written out because the rule lies outside the ten-rule pattern shared by the categories.
void Reporter::intra_community_delivery_date(reader::Element element) {
    sink_.fatal("BR-IC-11",
                "Bei einer innergemeinschaftlichen Lieferung (Kategorie K) muss das tatsächliche "
                "Lieferdatum (BT-72) oder der Rechnungszeitraum (BG-14) angegeben sein; beides "
                "fehlt.",
                {"BT-72", "BG-14"}, element);
}

void Reporter::intra_community_country(reader::Element element) {
    sink_.fatal("BR-IC-12",
                "Bei einer innergemeinschaftlichen Lieferung (Kategorie K) muss das Land der "
                "Lieferanschrift (BT-80) angegeben sein; es fehlt.",
                {"BT-80"}, element);
}

// The number steers the wording as well as the id: 11 stands for another breakdown, 12 for a line,
// 13 for an allowance and 14 for a charge. Other numbers are not rejected and would be given the
// charge's term.
void Reporter::not_subject_mixed(int number, std::string_view other, reader::Element element) {
    // Say where the other category was found: the bindings differ in what each rule looks at.
    const std::string_view local = element.local();
    // The parent is needed because the element's own name does not always tell the place.
    // Allowances and charges even share their parent's name, so for them the rule number decides:
    // 14 means a charge, the rest an allowance.
    const std::string_view parent = element.parent().local();
    const char* where = "eine Angabe";
    if (local == "ClassifiedTaxCategory" || parent == "SpecifiedLineTradeSettlement")
        where = "eine Rechnungsposition (BG-25)";
    else if (parent == "TaxSubtotal" || parent == "ApplicableHeaderTradeSettlement")
        where = "eine weitere Aufschlüsselung (BG-23)";
    else if (parent == "AllowanceCharge" || parent == "SpecifiedTradeAllowanceCharge")
        where = number == 14 ? "einen Zuschlag (BG-21)" : "einen Nachlass (BG-20)";
    // Follows the rule number and not the place found above, so the cited term and the place named
    // in the text are chosen independently.
    const char* term = number == 11 ? "BT-118" : number == 12 ? "BT-151" : number == 13 ? "BT-95" : "BT-102";
    std::string message =
        "Enthält die Umsatzsteueraufschlüsselung die Kategorie „nicht steuerbar“ (O), darf die "
        "Rechnung keine andere Kategorie verwenden; sie enthält aber " +
        std::string(where) +
        (other.empty() ? std::string(" ohne Kategoriecode") : " mit der Kategorie " + quoted(other)) + ".";
    sink_.fatal("BR-O-" + std::to_string(number), std::move(message), {"BT-118", term}, element);
}

// The country is quoted as passed in, so the caller chooses which of the invoice's countries to
// show. B has no row in the category table, hence the fixed id and name here.
void Reporter::split_payment_country(std::string_view country, reader::Element element) {
    sink_.fatal("BR-B-01",
                "Die Umsatzsteuerkategorie „Split Payment“ (B) gibt es nur in Italien; die Rechnung "
                "nennt aber das Land " +
                    quoted(country) + ".",
                {"BT-151", "BT-95", "BT-102", "BT-40"}, element);
}

// Concerns the invoice as a whole, so the message has no variable part and the terms cover all the
// places where a category code can stand.
void Reporter::split_payment_with_standard(reader::Element element) {
    sink_.fatal("BR-B-02",
                "Die Umsatzsteuerkategorien „Split Payment“ (B) und „Standardsatz“ (S) dürfen nicht "
                "in derselben Rechnung vorkommen.",
                {"BT-151", "BT-95", "BT-102", "BT-118"}, element);
}

}  // namespace vat

// The reporter keeps a reference to the sink, so it lives just for this call and findings go
// straight to the caller's sink. A syntax other than UBL is evaluated as CII; a third syntax would
// need its own branch here.
void run_vat_rules(const CheckContext& context, FindingSink& sink) {
    vat::Reporter reporter(sink);
    if (context.syntax == Syntax::ubl)
        vat::run_ubl(context.root, reporter);
    else
        vat::run_cii(context.root, reporter);
}

}  // namespace kolvaro::checks
