#pragma once
// What the section builders share: fields from model values, address lines, amounts in the
// invoice's currency. Internal to the readable module.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/invoice.hpp"
#include "payment/payment.hpp"
#include "readable/readable_invoice.hpp"

namespace kolvaro::readable::detail {

// Appends "label: text" when `text` is not empty.
void add_field(std::vector<Field>& fields, std::string label, std::string text, std::string term);
void add_field(std::vector<Field>& fields, std::string label, const model::Text& value);
void add_field(std::vector<Field>& fields, std::string label, const model::Date& value);

// The identifier with its scheme, under the identifier's term.
void add_identifier(std::vector<Field>& fields, std::string label, const model::Identifier& value);

Block titled_block(std::string title, std::string term);

void add_line(std::vector<Value>& lines, std::string text, std::string term);

// Street lines, "post code city", region and country, each with its own term.
void add_address(std::vector<Value>& lines, const model::Address& address);

// "Art: 10,00 EUR" style helpers need the document currency.
struct Context {
    const model::Invoice& invoice;
    std::string currency;                              // BT-5 as written
    const payment::PaymentContext* payment = nullptr;  // for the payment box; null: none

    std::string amount(const model::Amount& value) const;
};

void build_overview(const Context& context, std::vector<Section>& sections);
void build_positions(const Context& context, std::vector<Section>& sections);
void build_additions(const Context& context, std::vector<Section>& sections);
void build_attachments(const Context& context, std::vector<Section>& sections);

// The payment box of the overview, absent when the invoice says nothing about paying.
std::optional<PaymentBox> payment_box(const Context& context);

// Document and line allowances and charges share their description: "Nachlass" / "Zuschlag",
// reason and code, percentage of the base.
std::string allowance_kind(const model::AllowanceCharge& entry);
std::string allowance_reason(const model::AllowanceCharge& entry);
std::string allowance_basis(const Context& context, const model::AllowanceCharge& entry);

// Removes the columns that no row fills (a reference column when no attachment has one).
void drop_empty_columns(Table& table);

// "S – Regelsteuersatz, 19 %" for a VAT category and rate.
std::string vat_text(const model::Code& category, const model::Number& rate);

}  // namespace kolvaro::readable::detail
