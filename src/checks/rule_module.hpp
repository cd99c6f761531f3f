#pragma once
// The interface between the check frame and the rule modules. Internal to src/checks.
//
// A rule module is one function that reads a CheckContext and reports into a FindingSink. It is
// registered, with the rule families it checks completely, in the one list in rule_modules.cpp;
// nothing else needs to change to add one. The frame chooses the rule set, runs every registered
// module, drops findings of rules the chosen profile does not require, sorts, and names the
// families of the rule set that no registered module checks.
//
// Modules run on whatever thread called check_invoice, over a const tree: no static mutable
// state, no caches outside the context.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checks/checks.hpp"
#include "model/invoice.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::checks {

enum class Syntax { cii, ubl };

// Which rules apply is decided by the profile named in BT-24.
enum class Profile {
    en16931,    // EN 16931 itself, and CIUS of it such as Factur-X / ZUGFeRD BASIC and EN 16931
    xrechnung,  // EN 16931 plus BR-DE-* / BR-DEX-*
    extended,   // Factur-X / ZUGFeRD EXTENDED: full EN 16931
    minimum,    // Factur-X / ZUGFeRD MINIMUM: no lines, few terms
    basic_wl,   // Factur-X / ZUGFeRD BASIC WL: no lines
    unknown,    // a CII or UBL invoice naming nothing we know: full EN 16931
};

struct RuleSet {
    Profile profile = Profile::unknown;
    std::string name;                  // shown to the user: "EN 16931", "XRechnung 3.0", …
    std::string xrechnung_version;     // "3.0" from BT-24; empty unless profile == xrechnung
    bool xrechnung_extension = false;  // BT-24 names the XRechnung extension (BR-DEX-* apply)
};

class CheckContext {
public:
    CheckContext(reader::Element root, Syntax syntax, RuleSet rule_set)
        : root(root), syntax(syntax), rule_set(std::move(rule_set)) {}

    reader::Element root;  // the invoice's root element, present
    Syntax syntax = Syntax::cii;
    RuleSet rule_set;

    // The invoice in business terms, built from the tree on first use and then shared by every
    // module of this check. A context belongs to one check on one thread.
    const model::Invoice& invoice() const {
        if (!invoice_) invoice_ = model::build_invoice(root);
        return *invoice_;
    }

private:
    mutable std::optional<model::Invoice> invoice_;
};

// Keeps the findings a result will list and counts the rest: of each severity only the first
// MAX_LISTED_FINDINGS in the result's order survive, so memory stays bounded however many
// findings the modules report. Polls `stop` on every report.
class FindingSink {
public:
    explicit FindingSink(const RuleSet& rule_set, std::stop_token stop = {})
        : rule_set_(&rule_set), stop_(std::move(stop)) {}

    // `element` is the element to reveal: the one the failed assertion is about (its context, or
    // the offending child when there is one). An absent element is allowed for rules about
    // something missing from the whole document; the frame then reveals the root.
    void report(std::string_view rule, Severity severity, std::string message, std::vector<std::string> business_terms,
                reader::Element element);
    void fatal(std::string_view rule, std::string message, std::vector<std::string> business_terms,
               reader::Element element) {
        report(rule, Severity::fatal, std::move(message), std::move(business_terms), element);
    }
    void warning(std::string_view rule, std::string message, std::vector<std::string> business_terms,
                 reader::Element element) {
        report(rule, Severity::warning, std::move(message), std::move(business_terms), element);
    }

    // A finding made elsewhere (the calendar dates), kept and counted as a reported one.
    void add(Finding finding);

    // The kept findings in the order they were reported.
    std::vector<Finding>& findings() { return findings_; }
    // Sorts the kept findings into the result's order, cuts them to MAX_LISTED_FINDINGS and hands
    // them over with what was cut; the sink is empty afterwards.
    std::vector<Finding> take_listed(reader::Element root, NotListed& not_listed);

    // Throws CheckCancelled once a stop is requested.
    void poll() const {
        if (stop_.stop_requested()) throw CheckCancelled{};
    }

private:
    void drop_beyond_limit();
    void count_not_listed(const Finding& finding);

    const RuleSet* rule_set_;
    std::stop_token stop_;
    std::vector<Finding> findings_;
    std::size_t not_listed_fatal_ = 0;
    std::size_t not_listed_warnings_ = 0;
    std::set<std::string> not_listed_fatal_rules_;
    std::set<std::string> not_listed_warning_rules_;
    std::array<std::size_t, LEVEL_COUNT> not_listed_at_level_{};
    std::array<std::set<std::string>, LEVEL_COUNT> not_listed_rules_at_level_;
};

struct RuleModule {
    std::string_view name;                   // "rules_core": named where its rules are not checked
    std::vector<std::string_view> families;  // family ids it checks completely, e.g. "BR-CO"
    void (*run)(const CheckContext& context, FindingSink& sink);
};

// The registered modules, in the order they run (rule_modules.cpp).
const std::vector<RuleModule>& rule_modules();

// --- rule families ----------------------------------------------------------------------------

struct RuleFamily {
    std::string_view id;      // "BR-CO"; the core rules BR-01…BR-65 are "BR"
    std::string_view title;   // German, for "families not checked"
    std::string_view module;  // the module meant to check it
    bool xrechnung_only = false;
};

const std::vector<RuleFamily>& rule_families();
// The family of a rule id: the longest family id that the rule id continues with "-" and a
// digit ("BR-CO-10" → "BR-CO", "BR-DE-CVD-06-a" → "BR-DE-CVD", "BR-01" → "BR"). Empty when none.
std::string_view family_of(std::string_view rule_id);
const RuleFamily* find_family(std::string_view family_id);
// The registered module that checks a family, nullptr when none does.
const RuleModule* module_checking(std::string_view family_id);

// Whether the chosen profile requires the rule at all (MINIMUM and BASIC WL drop rules about
// terms those profiles do not carry). The sink drops findings of rules that do not apply.
bool rule_applies(const RuleSet& rule_set, std::string_view rule_id);

// --- helpers for messages --------------------------------------------------------------------

// The element's XML path with positions among same-named siblings, as the path tree shows it:
// "/CrossIndustryInvoice[1]/SupplyChainTradeTransaction[1]/…".
std::string element_path(reader::Element element);

// element_path for many elements of one tree: each parent's children are counted once, so the
// paths of findings on every one of n siblings cost O(n), not O(n²).
class ElementPaths {
public:
    std::string path(reader::Element element);

private:
    std::uint32_t position(reader::Element element);

    std::unordered_map<std::uint32_t, std::uint32_t> positions_;  // element index → position
};

}  // namespace kolvaro::checks
