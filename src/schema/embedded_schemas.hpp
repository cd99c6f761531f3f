#pragma once
// The XML Schema files the program ships with, compiled into it. The schema loader answers only
// from this set, so neither a schema nor an invoice can make it read a file or the network.
// Internal to src/schema.

#include <cstddef>
#include <string_view>

namespace kolvaro::schema {

struct EmbeddedSchemaFile {
    std::string_view path;  // below src/schema/data, e.g. "ubl-2.1/maindoc/UBL-Invoice-2.1.xsd"
    const unsigned char* bytes;
    std::size_t size;
};

extern const EmbeddedSchemaFile EMBEDDED_SCHEMA_FILES[];
extern const std::size_t EMBEDDED_SCHEMA_FILE_COUNT;

// The file for a path, with "." and ".." segments resolved; null when the set has none.
const EmbeddedSchemaFile* embedded_schema_file(std::string_view path);

}  // namespace kolvaro::schema
