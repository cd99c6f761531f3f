// "Positionen": one row per invoice line with its amount, the line's details underneath, its
// sub-lines nested one level deeper.

#include <string>
#include <utility>

#include "readable/build_support.hpp"
#include "readable/codes.hpp"
#include "readable/german_format.hpp"

namespace kolvaro::readable::detail {
namespace {

std::string line_allowance_text(const Context& context, const model::AllowanceCharge& entry) {
    std::string text = allowance_reason(entry);
    if (const std::string basis = allowance_basis(context, entry); !basis.empty())
        text += (text.empty() ? "" : ", ") + basis;
    const std::string amount = context.amount(entry.amount);
    if (!amount.empty()) text += (text.empty() ? "" : ": ") + amount;
    return text;
}

void add_details(const Context& context, const model::InvoiceLine& line, std::vector<Field>& details) {
    const model::Item& item = line.item;
    add_field(details, "Beschreibung", item.description);
    add_field(details, "Zeitraum", format_period(line.period), line.period.term);
    add_field(details, "Bestellposition", line.order_line_reference);
    add_field(details, "Hinweis", line.note);
    add_identifier(details, "Objektkennung", line.object_identifier);
    add_field(details, "Buchungsreferenz", line.buyer_accounting_reference);
    add_identifier(details, "Artikelnummer des Verkäufers", item.sellers_identifier);
    add_identifier(details, "Artikelnummer des Käufers", item.buyers_identifier);
    add_identifier(details, "Standardkennung", item.standard_identifier);
    for (const auto& classification : item.classifications) {
        std::string text = with_scheme(classification);
        if (classification.scheme_version.present && !classification.scheme_version.text.empty())
            text += " Version " + classification.scheme_version.text;
        add_field(details, "Klassifikation", text, classification.term);
    }
    if (!item.country_of_origin.blank())
        add_field(details, "Herkunftsland", country_name(item.country_of_origin.text), item.country_of_origin.term);
    add_field(details, "Bruttopreis", context.amount(line.price.gross_price), line.price.gross_price.term);
    add_field(details, "Preisnachlass", context.amount(line.price.discount), line.price.discount.term);
    if (!line.price.base_quantity.blank()) {
        std::string base = format_quantity(line.price.base_quantity);
        if (!line.price.base_quantity.unit.text.empty())
            base.append(" ").append(unit_name(line.price.base_quantity.unit.text));
        add_field(details, "Preisbasismenge", std::move(base), line.price.base_quantity.term);
    }
    for (const auto& entry : line.allowances)
        add_field(details, allowance_kind(entry), line_allowance_text(context, entry), entry.term);
    for (const auto& entry : line.charges)
        add_field(details, allowance_kind(entry), line_allowance_text(context, entry), entry.term);
    for (const auto& attribute : item.attributes)
        add_field(details, attribute.name.blank() ? std::string("Eigenschaft") : attribute.name.text,
                  attribute.value.text, attribute.value.term);
}

// The rate alone for the standard rate, the category beside any other ("AE 0 %"), so that the
// column stays narrow; the full explanation goes to the tooltip.
Value short_vat(const model::LineVat& vat) {
    std::string text = german_percent(vat.rate.text);
    const std::string& category = vat.category_code.text;
    if (!category.empty() && category != "S") text = category + (text.empty() ? "" : " " + text);
    return Value{std::move(text), std::string(vat.category_code.term) + " / " + vat.rate.term + ": " +
                                      vat_text(vat.category_code, vat.rate)};
}

void add_line(const Context& context, const model::InvoiceLine& line, int level, Table& table) {
    Row row;
    row.level = level;
    std::string unit = line.quantity.unit.text.empty() ? std::string() : unit_name(line.quantity.unit.text);
    row.cells = {Value{line.id.text, line.id.term},
                 Value{line.item.name.text, line.item.name.term},
                 Value{format_quantity(line.quantity), line.quantity.term},
                 Value{std::move(unit), std::string(line.quantity.unit.term) +
                                            (line.quantity.unit.text.empty() ? "" : ": " + line.quantity.unit.text)},
                 Value{context.amount(line.price.net_price), line.price.net_price.term},
                 short_vat(line.vat),
                 Value{context.amount(line.net_amount), line.net_amount.term}};
    add_details(context, line, row.details);
    table.rows.push_back(std::move(row));
    for (const auto& sub_line : line.sub_lines) add_line(context, sub_line, level + 1, table);
}

}  // namespace

void build_positions(const Context& context, std::vector<Section>& sections) {
    if (context.invoice.lines.empty() && context.invoice.rows_left_out == 0) return;
    Table table{"",
                "BG-25",
                {{"Pos.", Align::Left},
                 {"Bezeichnung", Align::Left},
                 {"Menge", Align::Right},
                 {"Einheit", Align::Left},
                 {"Einzelpreis", Align::Right},
                 {"USt", Align::Right},
                 {"Gesamt (netto)", Align::Right}},
                {}};
    table.rows.reserve(context.invoice.lines.size());
    for (const auto& line : context.invoice.lines) add_line(context, line, 0, table);
    table.rows_left_out = context.invoice.rows_left_out;
    Section section{"Positionen", {}};
    section.parts.emplace_back(std::move(table));
    sections.push_back(std::move(section));
}

}  // namespace kolvaro::readable::detail
