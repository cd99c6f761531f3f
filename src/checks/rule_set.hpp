#pragma once
// Choosing the rule set from the root element and the identifier of the rules the invoice follows (BT-24).
// Internal to src/checks.

#include <optional>
#include <string>

#include "checks/rule_module.hpp"

namespace kolvaro::checks {

struct RuleSetChoice {
    bool checked = false;
    Syntax syntax = Syntax::cii;
    RuleSet rule_set;
    std::string not_checked_name;  // "ZUGFeRD 1.0", … when not checked
    std::string reason;            // German, when not checked
};

RuleSetChoice choose_rule_set(reader::Element root);

// BT-24, the identifier of the rules the invoice follows, as written, trimmed; empty when absent.
std::string specification_identifier(reader::Element root, Syntax syntax);

}  // namespace kolvaro::checks
