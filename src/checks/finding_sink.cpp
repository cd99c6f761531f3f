#include <string>

#include "checks/rule_module.hpp"

namespace kolvaro::checks {

void FindingSink::report(std::string_view rule, Severity severity, std::string message,
                         std::vector<std::string> business_terms, reader::Element element) {
    if (!rule_applies(*rule_set_, rule)) return;
    Finding f;
    f.rule = std::string(rule);
    f.severity = severity;
    f.level = severity == Severity::fatal ? Level::error : Level::warning;  // until a configuration says otherwise
    f.message = std::move(message);
    f.business_terms = std::move(business_terms);
    f.element = element;
    findings_.push_back(std::move(f));
}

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

}  // namespace kolvaro::checks
