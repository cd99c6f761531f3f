#pragma once
// German texts for libxml2's schema errors, for a clerk: what stands where, what was expected,
// which value is not allowed. Internal to src/schema.

#include <libxml/xmlerror.h>

#include <string>

#include "reader/xml_tree.hpp"

namespace kolvaro::schema {

// `element` is the element the error concerns (absent when unknown): it tells a duplicated element
// from a misplaced one.
std::string error_text(const xmlError& error, reader::Element element);

// The step's one error when libxml2 cannot read bytes the reader accepted.
std::string unreadable_text();

}  // namespace kolvaro::schema
