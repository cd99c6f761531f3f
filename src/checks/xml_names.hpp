#pragma once
// Namespace-aware lookups for rules written against one syntax's binding. Internal to src/checks.
//
// The official bindings name every element with its namespace prefix, and an element in another
// namespace (or none) is not what they look for. Names here are written the same way,
// "cac:TaxCategory", with the prefixes of UBL (cac, cbc, ext, ubl, cn) and CII (rsm, ram, udt,
// qdt); a name without a prefix is in no namespace.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/xml_tree.hpp"

namespace kolvaro::checks::xml {

using reader::Element;

// Whether the element has that prefixed name.
bool is(Element element, std::string_view qname);
std::vector<Element> kids(Element element, std::string_view qname);
Element kid(Element element, std::string_view qname);  // the first; absent when none
// Every element below `element` (itself included) with that name, in document order: "//x".
std::vector<Element> all(Element element, std::string_view qname);
// The own text of the first child with that name, as written; empty when none.
std::string_view value(Element element, std::string_view qname);
// The nearest ancestor with that name; absent when none.
Element ancestor(Element element, std::string_view qname);

// XPath's string value: all text inside the element, whitespace as written.
std::string string_value(Element element);
// normalize-space(): XML whitespace collapsed to single spaces, trimmed.
std::string normalize_space(std::string_view text);
// boolean(normalize-space(.)): present and not blank.
inline bool filled(Element element) {
    return !element.absent() && !normalize_space(element.text()).empty();
}
// An xs:boolean as the cast reads it: "true"/"1" and "false"/"0" around whitespace; nullopt
// for anything else.
std::optional<bool> parse_boolean(std::string_view text);
// upper-case() over ASCII letters.
std::string upper_ascii(std::string_view text);

}  // namespace kolvaro::checks::xml
