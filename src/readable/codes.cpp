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

// Payment means (UNTDID 4461) beyond the label tables' few.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> PAYMENT_MEANS = {{
    {"1", "Nicht definiert"},
    {"10", "Barzahlung"},
    {"20", "Scheck"},
    {"54", "Kreditkarte"},
    {"55", "Debitkarte"},
    {"68", "Online-Zahlungsdienst"},
    {"97", "Verrechnung"},
    {"ZZZ", "Gegenseitig vereinbart"},
    {"50", "Zahlung per Postgiro"},
}};

// Note subjects (UNTDID 4451) that invoices use.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> NOTE_SUBJECTS = {{
    {"AAA", "Warenbeschreibung"},
    {"AAB", "Zahlungsbedingungen"},
    {"AAI", "Allgemeine Informationen"},
    {"AAK", "Preisbedingungen"},
    {"ABL", "Behördliche Angaben"},
    {"ACB", "Zusätzliche Informationen"},
    {"ADU", "Anmerkung"},
    {"CUS", "Zollangaben"},
    {"PMD", "Zahlungsdetails"},
    {"PMT", "Zahlungsinformationen"},
    {"REG", "Regulatorische Angaben"},
    {"SUR", "Anmerkungen des Verkäufers"},
    {"TXD", "Steuerliche Angaben"},
}};

// Tax point date codes: UNTDID 2005 in UBL (3, 35, 432), UNTDID 2475 in CII (5, 29, 72).
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> VAT_POINT_CODES = {{
    {"3", "Rechnungsdatum"},
    {"35", "Lieferdatum"},
    {"432", "Zahlungsdatum"},
    {"5", "Rechnungsdatum"},
    {"29", "Lieferdatum"},
    {"72", "Zahlungsdatum"},
}};

constexpr std::string_view DASH = " – ";

template <std::size_t N>
std::string_view find_in(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                         std::string_view code) {
    for (const auto& [key, text] : table)
        if (key == code) return text;
    return {};
}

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
    if (const auto text = find_in(DOCUMENT_TYPES, value); !text.empty())
        return std::string(value) + std::string(DASH) + std::string(text);
    return explained_code(value);
}

std::string payment_means_text(std::string_view code) {
    const auto value = trim(code);
    if (const auto text = find_in(PAYMENT_MEANS, value); !text.empty())
        return std::string(value) + std::string(DASH) + std::string(text);
    return explained_code(value);
}

std::string note_subject_text(std::string_view code) {
    const auto value = trim(code);
    const auto text = find_in(NOTE_SUBJECTS, value);
    return std::string(text.empty() ? value : text);
}

std::string vat_point_code_text(std::string_view code) {
    const auto value = trim(code);
    if (const auto text = find_in(VAT_POINT_CODES, value); !text.empty())
        return std::string(value) + std::string(DASH) + std::string(text);
    return std::string(value);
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
