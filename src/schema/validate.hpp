#pragma once
// The XML Schema step: the invoice's bytes, exactly as stored, validated while they stream
// through libxml2 against a schema compiled once per process. Nothing the document names is
// loaded: no DTD, no entity, no schema location; the schemas come from the program itself.
//
// Thread safety: validate may run on several threads at once; the compiled schemas are shared
// and never changed after their first use.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reader/packed_bytes.hpp"
#include "reader/xml_tree.hpp"
#include "schema/schema_choice.hpp"

namespace kolvaro::schema {

struct SchemaError {
    std::string message;      // German, for a clerk
    std::size_t line = 0;     // 1-based; 0 when unknown
    reader::Element element;  // the element it concerns; absent when none fits
};

struct SchemaOutcome {
    bool checked = false;
    bool valid = false;
    std::size_t error_count = 0;      // every error, also those not listed
    std::vector<SchemaError> errors;  // the first MAX_LISTED_ERRORS, in document order
};

// A hostile file may hold an error in every line; beyond this many they are only counted.
constexpr std::size_t MAX_LISTED_ERRORS = 1000;

// `tree` is the tree parsed from the same bytes (or null): its elements are named in the errors,
// found by their order in the document. Throws std::runtime_error with a German message only
// when a built-in schema cannot be compiled, which is a fault of the build.
SchemaOutcome validate(const reader::PackedBytes& xml, Schema schema, const reader::XmlTree* tree);
SchemaOutcome validate(std::string_view xml, Schema schema, const reader::XmlTree* tree);

}  // namespace kolvaro::schema
