#pragma once
// Checking small invoices in tests: from text, or from an element of another document.

#include <memory>
#include <string>
#include <string_view>

#include "checks/checks.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::checks::test {

// The element and everything below it as a document of its own, namespaces declared where they
// change.
std::string serialize(reader::Element element);

// A result together with the tree its findings point into.
struct Checked {
    std::shared_ptr<const reader::XmlTree> tree;
    ValidationResult result;

    bool fired(std::string_view rule) const;
    bool fired(std::string_view rule, Severity severity) const;
    // "RULE (Fehler|Warnung): message" for every finding, one a line, for failure output.
    std::string listing() const;
};

Checked check_xml(std::string_view xml);

}  // namespace kolvaro::checks::test
