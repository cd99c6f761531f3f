// The rules that read the XML itself: syntax binding (CII-SR, CII-DT, UBL-SR, UBL-DT, UBL-CR)
// and code lists (BR-CL), run from the tables generated from the official Schematron.

#include "checks/rule_module.hpp"
#include "checks/schematron_rules.hpp"

namespace kolvaro::checks {

namespace {

bool read_from_xml(std::string_view rule) {
    return rule.starts_with("CII-SR-") || rule.starts_with("CII-DT-") || rule.starts_with("UBL-SR-") ||
           rule.starts_with("UBL-DT-") || rule.starts_with("UBL-CR-") || rule.starts_with("BR-CL-");
}

}  // namespace

void run_xml_rules(const CheckContext& context, FindingSink& sink) {
    run_rule_table(rule_table(context.syntax), context, sink, read_from_xml);
}

}  // namespace kolvaro::checks
