#include <algorithm>
#include <exception>
#include <new>
#include <set>
#include <tuple>

#include "checks/calendar_dates.hpp"
#include "checks/checks.hpp"
#include "checks/element_path.hpp"
#include "checks/rule_tables.hpp"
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

}  // namespace

std::string element_path(reader::Element element) {
    std::vector<std::string> steps;
    for (reader::Element e = element; e; e = e.parent()) {
        std::size_t position = 1;
        reader::Element parent = e.parent();
        if (parent) {
            for (reader::Element s = parent.first_child(); s && !(s == e); s = s.next_sibling()) {
                if (s.tag() == e.tag()) ++position;
            }
        }
        std::string step = "/";
        step += e.local();
        step += '[';
        step += std::to_string(position);
        step += ']';
        steps.push_back(std::move(step));
    }
    std::string path;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) path += *it;
    return path;
}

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
    result.rule_set = choice.name;
    result.note = choice.note;

    for (const auto& planned : choice.tables) {
        const RuleTable* table = rule_table(planned.name, planned.release, choice.syntax);
        if (!table) {
            result.families_not_checked.push_back(planned.name + " " + planned.release);
            continue;
        }
        std::vector<Finding> findings;
        try {
            run_rule_table(*table, root, findings);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // A fault in one rule set must not cost the user the others' findings; it is then
            // named as not checked.
            result.families_not_checked.push_back(table->name + " " + table->release);
            continue;
        }
        result.rule_sets.push_back({table->name, table->release});
        for (auto& f : findings) {
            f.level = scenario_level(choice.scenario, root, choice.syntax, f.rule, f.level);
            f.rule_set = table->name;
            result.findings.push_back(std::move(f));
        }
    }

    check_calendar_dates(root, result.findings);
    for (auto& f : result.findings) {
        if (!f.element) f.element = root;
    }
    // A rule the official rules check at several places with one outcome (the same message about
    // the same element) is one finding.
    {
        std::set<std::tuple<std::string, std::string, std::uint32_t>> seen;
        std::vector<Finding> unique;
        unique.reserve(result.findings.size());
        for (auto& f : result.findings) {
            if (seen.emplace(f.rule, f.message, f.element.index()).second) unique.push_back(std::move(f));
        }
        result.findings = std::move(unique);
    }
    for (auto& f : result.findings) f.path = element_path(f.element);
    std::stable_sort(result.findings.begin(), result.findings.end(), [](const Finding& a, const Finding& b) {
        if (a.severity != b.severity) return a.severity == Severity::fatal;
        if (a.element.index() != b.element.index()) return a.element.index() < b.element.index();
        return a.rule < b.rule;
    });
    result.conformant = result.families_not_checked.empty() && result.count(Level::error) == 0;
    return result;
}

}  // namespace kolvaro::checks
