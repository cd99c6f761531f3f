#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <numeric>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "checks/calendar_dates.hpp"
#include "checks/checks.hpp"
#include "checks/element_path.hpp"
#include "checks/rule_tables.hpp"
#include "checks/rule_set.hpp"
#include "text/long_numbers.hpp"

namespace kolvaro::checks {

std::string severity_text(Severity severity) {
    return severity == Severity::fatal ? "Fehler" : "Warnung";
}

std::size_t ValidationResult::fatal_count() const {
    return not_listed.fatal +
           static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                  [](const Finding& f) { return f.severity == Severity::fatal; }));
}

std::size_t ValidationResult::warning_count() const {
    return findings.size() + not_listed.count() - fatal_count();
}

namespace {

std::vector<std::string> rules_of(const std::vector<Finding>& findings, Severity severity,
                                  const std::vector<std::string>& not_listed) {
    std::set<std::string> ids(not_listed.begin(), not_listed.end());
    for (const auto& f : findings) {
        if (f.severity == severity) ids.insert(f.rule);
    }
    return {ids.begin(), ids.end()};
}

// The result's order; an absent element stands for the root, whose index is 0.
bool listed_before(const Finding& a, const Finding& b) {
    if (a.severity != b.severity) return a.severity == Severity::fatal;
    if (a.element.index() != b.element.index()) return a.element.index() < b.element.index();
    return a.rule < b.rule;
}

// Keeps the findings a result will list and counts the rest: only the first MAX_LISTED_FINDINGS
// in the result's order survive, so memory stays bounded however many findings the rules make.
// A rule the official rules check at several places with one outcome (the same message about
// the same element) is one finding; that is told by a hash, so the rest need not be kept.
class ListedFindings {
public:
    ListedFindings(reader::Element root, std::stop_token stop) : root_(root), stop_(std::move(stop)) {}

    // Throws CheckCancelled once a stop is requested.
    void poll() const {
        if (stop_.stop_requested()) throw CheckCancelled{};
    }

    void add(Finding f) {
        if (!f.element) f.element = root_;
        // A value of a hundred thousand digits is shown by its first few dozen.
        f.message = text::shorten_long_numbers(f.message);
        const std::size_t key = std::hash<std::string>{}(f.rule) ^ (std::hash<std::string>{}(f.message) * 31) ^
                                (static_cast<std::size_t>(f.element.index()) * 0x9E3779B97F4A7C15ull);
        if (!seen_.insert(key).second) return;
        kept_.push_back(std::move(f));
        if (kept_.size() >= CUT_AT) cut(MAX_LISTED_FINDINGS);
    }

    // The listed findings in the result's order, with their paths; what was cut is counted into
    // `not_listed`.
    std::vector<Finding> take(NotListed& not_listed) {
        std::stable_sort(kept_.begin(), kept_.end(), listed_before);
        if (kept_.size() > MAX_LISTED_FINDINGS) {
            for (auto it = kept_.begin() + static_cast<std::ptrdiff_t>(MAX_LISTED_FINDINGS); it != kept_.end(); ++it)
                count(*it);
            kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(MAX_LISTED_FINDINGS), kept_.end());
        }
        ElementPaths paths;
        for (auto& f : kept_) {
            poll();
            f.path = paths.path(f.element);
        }
        not_listed = std::move(rest_);
        for (std::size_t level = 0; level < LEVEL_COUNT; ++level) {
            not_listed.rules_at_level[level].assign(rules_at_level_[level].begin(), rules_at_level_[level].end());
        }
        not_listed.fatal_rules.assign(fatal_rules_.begin(), fatal_rules_.end());
        not_listed.warning_rules.assign(warning_rules_.begin(), warning_rules_.end());
        return std::move(kept_);
    }

private:
    // Cutting back only once this many are kept makes the cut's cost a constant per finding.
    static constexpr std::size_t CUT_AT = 4 * MAX_LISTED_FINDINGS;

    void count(const Finding& f) {
        const auto level = static_cast<std::size_t>(f.level);
        ++rest_.at_level[level];
        rules_at_level_[level].insert(f.rule);
        if (f.severity == Severity::fatal) {
            ++rest_.fatal;
            fatal_rules_.insert(f.rule);
        } else {
            ++rest_.warnings;
            warning_rules_.insert(f.rule);
        }
    }

    // Keeps the first `keep` in the result's order (report order breaking ties, as the final
    // stable sort does) and counts the others.
    void cut(std::size_t keep) {
        std::vector<std::size_t> order(kept_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        const auto before = [this](std::size_t a, std::size_t b) {
            if (listed_before(kept_[a], kept_[b])) return true;
            if (listed_before(kept_[b], kept_[a])) return false;
            return a < b;
        };
        const auto boundary = order.begin() + static_cast<std::ptrdiff_t>(keep);
        std::nth_element(order.begin(), boundary, order.end(), before);
        std::vector<bool> stays(kept_.size(), false);
        for (auto it = order.begin(); it != boundary; ++it) stays[*it] = true;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            if (!stays[i]) {
                count(kept_[i]);
                continue;
            }
            if (kept != i) kept_[kept] = std::move(kept_[i]);
            ++kept;
        }
        kept_.resize(kept);
    }

    reader::Element root_;
    std::stop_token stop_;
    std::vector<Finding> kept_;
    std::unordered_set<std::size_t> seen_;
    NotListed rest_;
    std::set<std::string> fatal_rules_;
    std::set<std::string> warning_rules_;
    std::array<std::set<std::string>, LEVEL_COUNT> rules_at_level_;
};

}  // namespace

std::uint32_t ElementPaths::position(reader::Element element) {
    const reader::Element parent = element.parent();
    if (!parent) return 1;
    if (const auto it = positions_.find(element.index()); it != positions_.end()) return it->second;
    // Every child of this parent at once: the next finding on a sibling finds its position here.
    std::unordered_map<std::string_view, std::uint32_t> seen;
    for (reader::Element s = parent.first_child(); s; s = s.next_sibling()) {
        positions_[s.index()] = ++seen[s.tag()];
    }
    return positions_[element.index()];
}

std::string ElementPaths::path(reader::Element element) {
    std::vector<reader::Element> chain;
    for (reader::Element e = element; e; e = e.parent()) chain.push_back(e);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += '/';
        path += it->local();
        path += '[';
        path += std::to_string(position(*it));
        path += ']';
    }
    return path;
}

std::string element_path(reader::Element element) {
    ElementPaths paths;
    return paths.path(element);
}

std::vector<std::string> ValidationResult::fatal_rules() const {
    return rules_of(findings, Severity::fatal, not_listed.fatal_rules);
}
std::vector<std::string> ValidationResult::warning_rules() const {
    return rules_of(findings, Severity::warning, not_listed.warning_rules);
}

ValidationResult check_invoice(reader::Element root, std::stop_token stop) {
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

    ListedFindings listed(root, stop);
    for (const auto& planned : choice.tables) {
        listed.poll();
        const RuleTable* table = rule_table(planned.name, planned.release, choice.syntax);
        if (!table) {
            result.families_not_checked.push_back(planned.name + " " + planned.release);
            continue;
        }
        std::vector<Finding> findings;
        try {
            run_rule_table(*table, root, findings, stop);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const CheckCancelled&) {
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
            listed.add(std::move(f));
        }
    }

    std::vector<Finding> dates;
    check_calendar_dates(root, dates);
    for (auto& f : dates) listed.add(std::move(f));
    result.findings = listed.take(result.not_listed);
    result.conformant = result.families_not_checked.empty() && result.count(Level::error) == 0;
    return result;
}

}  // namespace kolvaro::checks
