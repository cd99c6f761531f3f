#include <algorithm>
#include <numeric>
#include <string>

#include "checks/rule_module.hpp"
#include "text/long_numbers.hpp"

namespace kolvaro::checks {

namespace {

// Cutting back only once this many are kept makes the cut's cost a constant per finding.
constexpr std::size_t CUT_AT = 4 * MAX_LISTED_FINDINGS;

// The result's order; an absent element stands for the root, whose index is 0.
bool listed_before(const Finding& a, const Finding& b) {
    if (a.severity != b.severity) return a.severity == Severity::fatal;
    if (a.element.index() != b.element.index()) return a.element.index() < b.element.index();
    return a.rule < b.rule;
}

}  // namespace

void FindingSink::report(std::string_view rule, Severity severity, std::string message,
                         std::vector<std::string> business_terms, reader::Element element) {
    poll();
    if (!rule_applies(*rule_set_, rule)) return;
    Finding f;
    f.rule = std::string(rule);
    f.severity = severity;
    f.level = severity == Severity::fatal ? Level::error : Level::warning;  // until a configuration says otherwise
    // A value of a hundred thousand digits is shown by its first few dozen.
    f.message = text::shorten_long_numbers(message);
    f.business_terms = std::move(business_terms);
    f.element = element;
    add(std::move(f));
}

void FindingSink::add(Finding finding) {
    findings_.push_back(std::move(finding));
    if (findings_.size() >= CUT_AT) drop_beyond_limit();
}

void FindingSink::count_not_listed(const Finding& finding) {
    ++not_listed_at_level_[static_cast<std::size_t>(finding.level)];
    not_listed_rules_at_level_[static_cast<std::size_t>(finding.level)].insert(finding.rule);
    if (finding.severity == Severity::fatal) {
        ++not_listed_fatal_;
        not_listed_fatal_rules_.insert(finding.rule);
    } else {
        ++not_listed_warnings_;
        not_listed_warning_rules_.insert(finding.rule);
    }
}

void FindingSink::drop_beyond_limit() {
    std::vector<std::size_t> order(findings_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Report order breaks ties, as the final stable sort does.
    const auto before = [this](std::size_t a, std::size_t b) {
        if (listed_before(findings_[a], findings_[b])) return true;
        if (listed_before(findings_[b], findings_[a])) return false;
        return a < b;
    };
    const auto cut = order.begin() + static_cast<std::ptrdiff_t>(MAX_LISTED_FINDINGS);
    std::nth_element(order.begin(), cut, order.end(), before);
    std::vector<bool> keep(findings_.size(), false);
    for (auto it = order.begin(); it != cut; ++it) keep[*it] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < findings_.size(); ++i) {
        if (!keep[i]) {
            count_not_listed(findings_[i]);
            continue;
        }
        if (kept != i) findings_[kept] = std::move(findings_[i]);
        ++kept;
    }
    findings_.resize(kept);
}

std::vector<Finding> FindingSink::take_listed(reader::Element root, NotListed& not_listed) {
    std::vector<Finding> listed = std::move(findings_);
    findings_.clear();
    for (auto& f : listed) {
        if (!f.element) f.element = root;
    }
    std::stable_sort(listed.begin(), listed.end(), listed_before);
    if (listed.size() > MAX_LISTED_FINDINGS) {
        for (auto it = listed.begin() + static_cast<std::ptrdiff_t>(MAX_LISTED_FINDINGS); it != listed.end(); ++it) {
            count_not_listed(*it);
        }
        listed.erase(listed.begin() + static_cast<std::ptrdiff_t>(MAX_LISTED_FINDINGS), listed.end());
    }
    ElementPaths paths;
    for (auto& f : listed) {
        poll();
        f.path = paths.path(f.element);
    }
    not_listed.fatal = std::exchange(not_listed_fatal_, 0);
    not_listed.warnings = std::exchange(not_listed_warnings_, 0);
    not_listed.fatal_rules.assign(not_listed_fatal_rules_.begin(), not_listed_fatal_rules_.end());
    not_listed.warning_rules.assign(not_listed_warning_rules_.begin(), not_listed_warning_rules_.end());
    for (std::size_t level = 0; level < LEVEL_COUNT; ++level) {
        not_listed.at_level[level] = std::exchange(not_listed_at_level_[level], 0);
        auto& rules = not_listed_rules_at_level_[level];
        not_listed.rules_at_level[level].assign(rules.begin(), rules.end());
        rules.clear();
    }
    not_listed_fatal_rules_.clear();
    not_listed_warning_rules_.clear();
    return listed;
}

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

}  // namespace kolvaro::checks
