// The one list of rule modules. A module adds its run function's declaration and one entry;
// each entry stands apart from its neighbours so that modules added on different branches merge
// without conflict.

#include "checks/rule_module.hpp"

namespace kolvaro::checks {

void run_xml_rules(const CheckContext& context, FindingSink& sink);  // rules_xml.cpp

void run_core_rules(const CheckContext& context, FindingSink& sink);  // rules_core.cpp

void run_vat_rules(const CheckContext& context, FindingSink& sink);  // rules_vat.cpp

void run_xrechnung_rules(const CheckContext& context, FindingSink& sink);  // rules_xrechnung.cpp

const std::vector<RuleModule>& rule_modules() {
    static const std::vector<RuleModule> modules = {
        {"rules_xml", {"CII-SR", "CII-DT", "UBL-SR", "UBL-DT", "UBL-CR", "BR-CL"}, run_xml_rules},

        {"rules_core", {"BR", "BR-CO", "BR-DEC"}, run_core_rules},

        {"rules_vat",
         {"BR-S", "BR-Z", "BR-E", "BR-AE", "BR-IC", "BR-G", "BR-O", "BR-AF", "BR-AG", "BR-B"},
         run_vat_rules},

        {"rules_xrechnung", {"BR-DE", "BR-DEX", "BR-DE-CVD", "BR-DE-TMP", "BR-TMP", "BR-TMP-CVD"}, run_xrechnung_rules},
    };
    return modules;
}

}  // namespace kolvaro::checks
