#pragma once
// German labels for element and attribute names, explanations of codes, and the display form of
// an element's value, all from the constant tables in labels/tables.hpp.
//
// Lookups are exact and case-sensitive on local names; callers pass `reader::local_name` of a tag
// or attribute name. Nothing here fails, allocates beyond its result or keeps state, so every
// function may run on any thread and once per row of a tree of hundreds of thousands of rows.

#include <string>
#include <string_view>

#include "reader/xml_tree.hpp"

namespace kolvaro::labels {

// The label from LABELS; for a name it does not know, the name made readable: a space between
// an ASCII small letter or digit and an ASCII capital that follows it, underscores as spaces,
// trimmed, the first character upper-cased ("lineID" → "Line ID"). When that leaves nothing
// (an empty name, only underscores), the name unchanged.
std::string humanize_identifier(std::string_view name);

// The label from ATTRIBUTE_LABELS, else humanize_identifier, so an attribute named like an
// element gets that element's label.
std::string attribute_label(std::string_view name);

// The trimmed code, followed by " – " and its explanation when UNIT_CODES, or failing that
// CODE_VALUES, knows it ("C62 – Stück"); a blank value gives empty text.
std::string explain_code(std::string_view value);

// explain_code of the value for a `unitCode` attribute; every other value as it stands,
// untrimmed. Currencies and scheme identifiers are never explained.
std::string explain_attribute(std::string_view name, std::string_view value);

// The element's own text (not its descendants', not its tail), trimmed; for a date element in
// German form (reader::format_date), for a code element through explain_code, otherwise as it
// is. An element that holds only child elements, and an absent element, show empty text.
std::string format_display_value(reader::Element element);

}  // namespace kolvaro::labels
