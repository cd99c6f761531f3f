#include <algorithm>
#include <exception>
#include <new>
#include <set>

#include "checks/calendar_dates.hpp"
#include "checks/checks.hpp"
#include "checks/rule_module.hpp"
#include "checks/rule_set.hpp"

namespace kolvaro::checks {

std::string severity_text(Severity severity) {
    return severity == Severity::fatal ? "Fehler" : "Warnung";
}

std::size_t ValidationResult::fatal_count() const {
    return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                  [](const Finding& f) { return f.severity == Severity::fatal; }));
}

std::size_t ValidationResult::warning_count() const {
    return findings.size() - fatal_count();
}

namespace {

std::vector<std::string> rules_of(const std::vector<Finding>& findings, Severity severity) {
    std::set<std::string> ids;
    for (const auto& f : findings) {
        if (f.severity == severity) ids.insert(f.rule);
    }
    return {ids.begin(), ids.end()};
}

bool family_in_rule_set(const RuleFamily& family, const RuleSet& rule_set, Syntax syntax) {
    if (family.id.starts_with("CII-") && syntax != Syntax::cii) return false;
    if (family.id.starts_with("UBL-") && syntax != Syntax::ubl) return false;
    if (family.xrechnung_only && rule_set.profile != Profile::xrechnung) return false;
    if (family.id == "BR-DEX" && !rule_set.xrechnung_extension) return false;
    return true;
}

}  // namespace

std::vector<std::string> ValidationResult::fatal_rules() const {
    return rules_of(findings, Severity::fatal);
}
std::vector<std::string> ValidationResult::warning_rules() const {
    return rules_of(findings, Severity::warning);
}

ValidationResult check_invoice(reader::Element root) {
    ValidationResult result;
    const RuleSetChoice choice = choose_rule_set(root);
    result.e_invoice = e_invoice_status(root);
    if (!choice.checked) {
        result.rule_set = choice.not_checked_name;
        result.reason = choice.reason;
        return result;
    }
    result.checked = true;
    result.rule_set = choice.rule_set.name;

    const CheckContext context(root, choice.syntax, choice.rule_set);
    FindingSink sink(context.rule_set);
    std::set<std::string_view> failed_modules;
    for (const auto& module : rule_modules()) {
        try {
            module.run(context, sink);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // A fault in one module must not cost the user the other modules' findings; its
            // families are then reported as not checked.
            failed_modules.insert(module.name);
        }
    }

    for (const auto& family : rule_families()) {
        if (!family_in_rule_set(family, context.rule_set, context.syntax)) continue;
        const RuleModule* module = module_checking(family.id);
        if (!module || failed_modules.count(module->name)) result.families_not_checked.emplace_back(family.title);
    }

    result.findings = std::move(sink.findings());
    check_calendar_dates(root, result.findings);
    for (auto& f : result.findings) {
        if (!f.element) f.element = root;
        f.path = element_path(f.element);
    }
    std::stable_sort(result.findings.begin(), result.findings.end(), [](const Finding& a, const Finding& b) {
        if (a.severity != b.severity) return a.severity == Severity::fatal;
        if (a.element.index() != b.element.index()) return a.element.index() < b.element.index();
        return a.rule < b.rule;
    });
    result.rule_sets.push_back({"EN 16931", "1.3.16"});
    result.conformant = result.count(Level::error) == 0;
    return result;
}

}  // namespace kolvaro::checks
