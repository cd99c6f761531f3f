#include "readable/build_support.hpp"

#include <utility>

#include "readable/codes.hpp"
#include "readable/german_format.hpp"

namespace kolvaro::readable::detail {

void add_field(std::vector<Field>& fields, std::string label, std::string text, std::string term) {
    if (text.empty()) return;
    Field field;
    field.label = std::move(label);
    field.value = Value{std::move(text), std::move(term)};
    fields.push_back(std::move(field));
}

void add_field(std::vector<Field>& fields, std::string label, const model::Text& value) {
    add_field(fields, std::move(label), value.text, value.term);
}

void add_field(std::vector<Field>& fields, std::string label, const model::Date& value) {
    add_field(fields, std::move(label), format_date(value), value.term);
}

void add_identifier(std::vector<Field>& fields, std::string label, const model::Identifier& value) {
    if (value.blank()) return;
    add_field(fields, std::move(label), with_scheme(value), value.term);
}

Block titled_block(std::string title, std::string term) {
    Block block;
    block.title = std::move(title);
    block.term = std::move(term);
    return block;
}

void add_line(std::vector<Value>& lines, std::string text, std::string term) {
    if (!text.empty()) lines.push_back(Value{std::move(text), std::move(term)});
}

void add_address(std::vector<Value>& lines, const model::Address& address) {
    add_line(lines, address.line1.text, address.line1.term);
    add_line(lines, address.line2.text, address.line2.term);
    add_line(lines, address.line3.text, address.line3.term);
    std::string place = address.post_code.text;
    if (!place.empty() && !address.city.text.empty()) place += ' ';
    place += address.city.text;
    const std::string place_term =
        !address.post_code.blank() && !address.city.blank()
            ? std::string(address.post_code.term) + " / " + address.city.term
            : std::string(address.post_code.blank() ? address.city.term : address.post_code.term);
    add_line(lines, place, place_term);
    add_line(lines, address.subdivision.text, address.subdivision.term);
    if (!address.country_code.blank())
        add_line(lines, country_name(address.country_code.text),
                 std::string(address.country_code.term) + ": " + address.country_code.text);
}

void drop_empty_columns(Table& table) {
    for (std::size_t column = table.columns.size(); column-- > 0;) {
        bool used = false;
        for (const auto& row : table.rows)
            if (column < row.cells.size() && !row.cells[column].text.empty()) used = true;
        if (used) continue;
        table.columns.erase(table.columns.begin() + static_cast<std::ptrdiff_t>(column));
        for (auto& row : table.rows)
            if (column < row.cells.size()) row.cells.erase(row.cells.begin() + static_cast<std::ptrdiff_t>(column));
    }
}

std::string Context::amount(const model::Amount& value) const {
    return format_amount(value, currency);
}

std::string allowance_kind(const model::AllowanceCharge& entry) {
    return entry.is_charge ? "Zuschlag" : "Nachlass";
}

std::string allowance_reason(const model::AllowanceCharge& entry) {
    std::string reason = entry.reason.text;
    if (!entry.reason_code.blank()) {
        if (!reason.empty()) reason += " ";
        reason += "(Code " + entry.reason_code.text + ")";
    }
    return reason;
}

std::string allowance_basis(const Context& context, const model::AllowanceCharge& entry) {
    std::string basis;
    if (!entry.percentage.blank()) basis = german_percent(entry.percentage.text);
    if (!entry.base_amount.blank()) {
        if (!basis.empty()) basis += " von ";
        basis += context.amount(entry.base_amount);
    }
    return basis;
}

std::string vat_text(const model::Code& category, const model::Number& rate) {
    std::string text;
    if (!category.blank()) {
        text = category.text;
        if (const auto meaning = code_meaning(category.text); !meaning.empty()) text += " – " + meaning;
    }
    if (!rate.blank()) {
        if (!text.empty()) text += ", ";
        text += german_percent(rate.text);
    }
    return text;
}

}  // namespace kolvaro::readable::detail
