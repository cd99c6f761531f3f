#pragma once
// Choosing the rule sets from the root element and the identifier of the rules the invoice
// follows (BT-24): which embedded rule tables run, in which order, and which reference
// configuration sets their levels. Internal to src/checks.

#include <string>
#include <vector>

#include "checks/rule_tables.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::checks {

// A rule table to run: its name and release as the embedded tables know them.
struct PlannedTable {
    std::string name;
    std::string release;
};

struct RuleSetChoice {
    bool checked = false;
    Syntax syntax = Syntax::cii;
    std::string name;                  // shown to the user: "EN 16931", "XRechnung 3.0", "Factur-X MINIMUM", …
    std::string not_checked_name;      // "ZUGFeRD 1.0", … when not checked
    std::string reason;                // German, when not checked
    std::string note;                  // German, when the rules are not exactly the invoice's release
    std::vector<PlannedTable> tables;  // in run order
    // The scenario of the KoSIT XRechnung configuration whose levels apply ("cius", "extension",
    // "cvd"), empty when none.
    std::string scenario;
};

RuleSetChoice choose_rule_set(reader::Element root);

// BT-24, the identifier of the rules the invoice follows, as written, trimmed; empty when absent.
std::string specification_identifier(reader::Element root, Syntax syntax);

// The level a rule's finding counts at in a scenario of the reference configuration
// (data/levels.tsv); `own` when the configuration leaves the rule alone.
Level scenario_level(const std::string& scenario, reader::Element root, Syntax syntax, const std::string& rule,
                     Level own);

}  // namespace kolvaro::checks
