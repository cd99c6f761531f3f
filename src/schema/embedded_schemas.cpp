#include "schema/embedded_schemas.hpp"

#include <string>
#include <vector>

namespace kolvaro::schema {

namespace {

// "a/b/../c.xsd" → "a/c.xsd"; null-free, and never above the root of the set.
std::string normalized(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const auto part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

}  // namespace

const EmbeddedSchemaFile* embedded_schema_file(std::string_view path) {
    const std::string wanted = normalized(path);
    for (std::size_t i = 0; i < EMBEDDED_SCHEMA_FILE_COUNT; ++i) {
        if (EMBEDDED_SCHEMA_FILES[i].path == wanted) return &EMBEDDED_SCHEMA_FILES[i];
    }
    return nullptr;
}

}  // namespace kolvaro::schema
