#include "readable/codes.hpp"

#include <array>
#include <utility>

#include "labels/labels.hpp"
#include "labels/tables.hpp"
#include "text/region_names.hpp"

namespace kolvaro::readable {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Document types (UNTDID 1001) an invoice may carry that the label tables leave out.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> DOCUMENT_TYPES = {{
    {"326", "Teilrechnung"},
    {"386", "Vorauszahlungsrechnung"},
    {"261", "Selbstfakturierte Gutschrift"},
    {"383", "Belastungsanzeige"},
    {"875", "Abschlagsrechnung (Bauleistung)"},
    {"876", "Teilschlussrechnung (Bauleistung)"},
    {"877", "Schlussrechnung (Bauleistung)"},
}};

constexpr std::string_view DASH = " – ";

}  // namespace

std::string explained_code(std::string_view code) {
    return labels::explain_code(code);
}

std::string code_meaning(std::string_view code) {
    const std::string explained = labels::explain_code(code);
    const auto dash = explained.find(DASH);
    return dash == std::string::npos ? std::string() : explained.substr(dash + DASH.size());
}

std::string document_type_text(std::string_view code) {
    const auto value = trim(code);
    for (const auto& [key, text] : DOCUMENT_TYPES)
        if (key == value) return std::string(value) + std::string(DASH) + std::string(text);
    return explained_code(value);
}

std::string unit_name(std::string_view code) {
    const auto value = trim(code);
    for (const auto& row : labels::UNIT_CODES)
        if (row.key == value) return std::string(row.text);
    return std::string(value);
}

std::string country_name(std::string_view code) {
    const auto value = trim(code);
    if (value.size() != 2) return std::string(value);
    for (char c : value)
        if (c < 'A' || c > 'Z') return std::string(value);
    const std::string out = kolvaro::text::german_region_name(std::string(value));
    // ICU answers an unknown region with the code itself.
    return out.empty() ? std::string(value) : out;
}

}  // namespace kolvaro::readable
