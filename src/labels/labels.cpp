#include "labels/labels.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>

#include "labels/tables.hpp"
#include "reader/dates.hpp"
#include "text/unicode.hpp"
#include "text/utf.hpp"

namespace kolvaro::labels {
namespace {

// A table's rows in a hash map; built once on first use, then read-only, so concurrent lookups
// are safe.
class LookupTable {
public:
    explicit LookupTable(std::span<const TableRow> rows) {
        map_.reserve(rows.size());
        for (const auto& row : rows) map_.emplace(row.key, &row);
    }

    const TableRow* find(std::string_view key) const {
        const auto it = map_.find(key);
        return it != map_.end() ? it->second : nullptr;
    }

private:
    std::unordered_map<std::string_view, const TableRow*> map_;
};

const LookupTable& label_table() {
    static const LookupTable table(LABELS);
    return table;
}
const LookupTable& attribute_table() {
    static const LookupTable table(ATTRIBUTE_LABELS);
    return table;
}
const LookupTable& unit_table() {
    static const LookupTable table(UNIT_CODES);
    return table;
}
const LookupTable& code_table() {
    static const LookupTable table(CODE_VALUES);
    return table;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

bool is_ascii_lower_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool is_ascii_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

// The first character in its full capital form (ß → SS), the rest unchanged. The root locale
// keeps the result independent of the user's language settings (no Turkish dotted İ).
std::string capitalize_first(std::string_view text) {
    if (text.empty()) return std::string(text);
    const auto first = kolvaro::text::decode_utf8(text, 0);
    if (!first.valid) return std::string(text);  // not UTF-8: leave it as it came
    if (first.code < 0x80) {
        std::string out(text);
        if (first.code >= 'a' && first.code <= 'z') out[0] = static_cast<char>(first.code - 'a' + 'A');
        return out;
    }
    return kolvaro::text::to_upper(text.substr(0, first.length)) + std::string(text.substr(first.length));
}

std::string readable_fallback(std::string_view name) {
    std::string spaced;
    spaced.reserve(name.size() + name.size() / 2);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i > 0 && is_ascii_upper(c) && is_ascii_lower_or_digit(name[i - 1])) spaced += ' ';
        spaced += c == '_' ? ' ' : c;
    }
    const auto trimmed = reader::trim(spaced);
    if (trimmed.empty()) return std::string(name);
    return capitalize_first(trimmed);
}

}  // namespace

std::string humanize_identifier(std::string_view name) {
    if (const auto* row = label_table().find(name)) return std::string(row->text);
    return readable_fallback(name);
}

std::string attribute_label(std::string_view name) {
    if (const auto* row = attribute_table().find(name)) return std::string(row->text);
    return humanize_identifier(name);
}

std::string explain_code(std::string_view value) {
    const auto code = reader::trim(value);
    const TableRow* row = unit_table().find(code);
    if (row == nullptr) row = code_table().find(code);
    if (row == nullptr) return std::string(code);

    constexpr std::string_view SEPARATOR = " – ";
    std::string out;
    out.reserve(code.size() + SEPARATOR.size() + row->text.size());
    out.append(code).append(SEPARATOR).append(row->text);
    return out;
}

std::string explain_attribute(std::string_view name, std::string_view value) {
    if (name == "unitCode") return explain_code(value);
    return std::string(value);
}

std::string format_display_value(reader::Element element) {
    const auto value = reader::trim(element.text());
    if (value.empty()) return {};
    const auto name = element.local();
    if (contains(DATE_ELEMENTS, name)) return reader::format_date(value);
    if (contains(CODE_ELEMENTS, name)) return explain_code(value);
    return std::string(value);
}

}  // namespace kolvaro::labels
