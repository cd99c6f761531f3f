// The rule families of the official rule sets, which module checks each, and which rules the
// Factur-X / ZUGFeRD profiles without invoice lines leave out.

#include <algorithm>
#include <iterator>

#include "checks/rule_module.hpp"

namespace kolvaro::checks {

const std::vector<RuleFamily>& rule_families() {
    static const std::vector<RuleFamily> families = {
        {"BR", "Grundregeln (BR-01 bis BR-65)", "rules_core"},
        {"BR-CO", "Rechen- und Abhängigkeitsregeln (BR-CO)", "rules_core"},
        {"BR-DEC", "Nachkommastellen der Beträge (BR-DEC)", "rules_core"},
        {"BR-S", "Umsatzsteuer: Normalsatz (BR-S)", "rules_vat"},
        {"BR-Z", "Umsatzsteuer: Nullsatz (BR-Z)", "rules_vat"},
        {"BR-E", "Umsatzsteuer: steuerbefreit (BR-E)", "rules_vat"},
        {"BR-AE", "Umsatzsteuer: Umkehrung der Steuerschuld (BR-AE)", "rules_vat"},
        {"BR-IC", "Umsatzsteuer: innergemeinschaftliche Lieferung (BR-IC)", "rules_vat"},
        {"BR-G", "Umsatzsteuer: Ausfuhr (BR-G)", "rules_vat"},
        {"BR-O", "Umsatzsteuer: nicht steuerbar (BR-O)", "rules_vat"},
        {"BR-AF", "Umsatzsteuer: IGIC der Kanaren (BR-AF)", "rules_vat"},
        {"BR-AG", "Umsatzsteuer: IPSI von Ceuta und Melilla (BR-AG)", "rules_vat"},
        {"BR-B", "Umsatzsteuer: Split Payment (BR-B)", "rules_vat"},
        {"BR-CL", "Codelisten (BR-CL)", "rules_xml"},
        {"CII-SR", "CII-Strukturregeln (CII-SR)", "rules_xml"},
        {"CII-DT", "CII-Datentypregeln (CII-DT)", "rules_xml"},
        {"UBL-SR", "UBL-Strukturregeln (UBL-SR)", "rules_xml"},
        {"UBL-DT", "UBL-Datentypregeln (UBL-DT)", "rules_xml"},
        {"UBL-CR", "UBL: nicht vorgesehene Elemente (UBL-CR)", "rules_xml"},
        {"BR-DE", "XRechnung (BR-DE)", "rules_xrechnung", true},
        {"BR-DEX", "XRechnung-Extension (BR-DEX)", "rules_xrechnung", true},
        {"BR-DE-CVD", "XRechnung: saubere Fahrzeuge (BR-DE-CVD)", "rules_xrechnung", true},
        {"BR-DE-TMP", "XRechnung: Übergangsregeln (BR-DE-TMP)", "rules_xrechnung", true},
        {"BR-TMP", "XRechnung: Übergangsregeln (BR-TMP)", "rules_xrechnung", true},
        {"BR-TMP-CVD", "XRechnung: Übergangsregeln für saubere Fahrzeuge (BR-TMP-CVD)", "rules_xrechnung", true},
    };
    return families;
}

std::string_view family_of(std::string_view rule_id) {
    std::string_view best;
    for (const auto& family : rule_families()) {
        const auto& id = family.id;
        if (rule_id.size() > id.size() + 1 && rule_id.starts_with(id) && rule_id[id.size()] == '-' &&
            rule_id[id.size() + 1] >= '0' && rule_id[id.size() + 1] <= '9' && id.size() > best.size()) {
            best = id;
        }
    }
    return best;
}

const RuleFamily* find_family(std::string_view family_id) {
    for (const auto& family : rule_families()) {
        if (family.id == family_id) return &family;
    }
    return nullptr;
}

const RuleModule* module_checking(std::string_view family_id) {
    for (const auto& module : rule_modules()) {
        if (std::find(module.families.begin(), module.families.end(), family_id) != module.families.end()) {
            return &module;
        }
    }
    return nullptr;
}

namespace {

// MINIMUM and BASIC WL carry no invoice lines. Left out: the rules that need lines (at least one
// line, sums over the lines, the VAT breakdown tied to the lines' categories, the delivery
// details that intra-community supply asks of the lines), and EN 16931's restriction of
// currencyID to the VAT total, which these profiles' own schemas do not make.
constexpr std::string_view WITHOUT_LINES[] = {
    "BR-16",   "CII-DT-031", "BR-CO-10", "BR-S-01",  "BR-S-08",  "BR-Z-01",  "BR-Z-08",  "BR-E-01",
    "BR-E-08", "BR-AE-01",   "BR-AE-08", "BR-IC-01", "BR-IC-08", "BR-IC-11", "BR-IC-12", "BR-G-01",
    "BR-G-08", "BR-O-01",    "BR-O-08",  "BR-AF-01", "BR-AF-08", "BR-AG-01", "BR-AG-08",
};
// MINIMUM has neither a VAT breakdown nor the buyer's address nor payment terms.
constexpr std::string_view MINIMUM_ONLY[] = {
    "BR-10",
    "BR-11",
    "BR-CO-14",
    "BR-CO-25",
};

}  // namespace

bool rule_applies(const RuleSet& rule_set, std::string_view rule_id) {
    const std::string_view family = family_of(rule_id);
    const RuleFamily* f = find_family(family);
    if (f && f->xrechnung_only && rule_set.profile != Profile::xrechnung) return false;
    if (rule_id.starts_with("BR-DEX-") && !rule_set.xrechnung_extension) return false;
    if (rule_set.profile == Profile::minimum || rule_set.profile == Profile::basic_wl) {
        if (std::find(std::begin(WITHOUT_LINES), std::end(WITHOUT_LINES), rule_id) != std::end(WITHOUT_LINES))
            return false;
    }
    if (rule_set.profile == Profile::minimum) {
        if (std::find(std::begin(MINIMUM_ONLY), std::end(MINIMUM_ONLY), rule_id) != std::end(MINIMUM_ONLY))
            return false;
    }
    return true;
}

}  // namespace kolvaro::checks
