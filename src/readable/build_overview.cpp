// "Übersicht": the parties, the invoice data, the totals, the VAT breakdown, the document's
// allowances and charges, the payment and the notes.

#include <string>
#include <utility>

#include "payment/payment.hpp"
#include "readable/build_support.hpp"
#include "readable/codes.hpp"
#include "readable/german_format.hpp"

namespace kolvaro::readable::detail {
namespace {

void add_contact(std::vector<Field>& fields, const model::Contact& contact) {
    add_field(fields, "Kontakt", contact.point);
    add_field(fields, "Telefon", contact.telephone);
    add_field(fields, "E-Mail", contact.email);
}

// The scheme of an electronic address (EAS code list) in words, for the schemes German invoices use.
std::string address_scheme_text(const std::string& code) {
    static const std::pair<const char*, const char*> SCHEMES[] = {
        {"EM", "E-Mail"},
        {"0204", "Leitweg-ID"},
        {"0088", "GLN (Global Location Number)"},
        {"0060", "DUNS-Nummer"},
        {"9930", "Umsatzsteuer-Identifikationsnummer Deutschland"},
    };
    for (const auto& [scheme, meaning] : SCHEMES)
        if (code == scheme) return code + " – " + meaning;
    return code;
}

// The address and, beneath it, its scheme, as the official visualization shows both.
void add_electronic_address(std::vector<Field>& fields, const model::Identifier& address) {
    if (address.blank()) return;
    add_field(fields, "Elektronische Adresse", address);
    if (address.scheme.present && !address.scheme.text.empty())
        add_field(fields, "Schema der elektronischen Adresse", address_scheme_text(address.scheme.text),
                  address.scheme.term);
}

Block seller_block(const model::Seller& seller) {
    Block block = titled_block("Verkäufer", seller.term);
    add_line(block.lines, seller.name.text, seller.name.term);
    add_address(block.lines, seller.address);
    add_field(block.fields, "USt-IdNr.", seller.vat_identifier);
    add_field(block.fields, "Steuernummer", seller.tax_registration_id);
    add_contact(block.fields, seller.contact);
    add_electronic_address(block.fields, seller.electronic_address);
    return block;
}

Block buyer_block(const model::Buyer& buyer) {
    Block block = titled_block("Käufer", buyer.term);
    add_line(block.lines, buyer.name.text, buyer.name.term);
    add_address(block.lines, buyer.address);
    add_identifier(block.fields, "Käuferkennung", buyer.identifier);
    add_field(block.fields, "USt-IdNr.", buyer.vat_identifier);
    add_contact(block.fields, buyer.contact);
    add_electronic_address(block.fields, buyer.electronic_address);
    return block;
}

Block invoice_data_block(const Context& context) {
    const model::Invoice& invoice = context.invoice;
    Block block = titled_block("Rechnungsdaten", "");
    add_field(block.fields, "Rechnungsnummer", invoice.number);
    add_field(block.fields, "Rechnungsdatum", invoice.issue_date);
    add_field(block.fields, "Rechnungsart", document_type_text(invoice.type_code.text), invoice.type_code.term);
    add_field(block.fields, "Währung", invoice.currency_code);
    add_field(block.fields, "Leitweg-ID / Käuferreferenz", invoice.buyer_reference);
    add_field(block.fields, "Bestellnummer", invoice.purchase_order_reference);
    add_field(block.fields, "Auftragsnummer", invoice.sales_order_reference);
    add_field(block.fields, "Abrechnungszeitraum", format_period(invoice.invoicing_period),
              invoice.invoicing_period.term);
    add_field(block.fields, "Leistungsdatum", invoice.delivery.actual_delivery_date);
    add_field(block.fields, "Fälligkeitsdatum", invoice.payment_due_date);
    add_field(block.fields, "Steuerwährung", invoice.vat_accounting_currency_code);
    add_field(block.fields, "Steuerzeitpunkt", invoice.vat_point_date);
    if (!invoice.vat_point_date_code.blank())
        add_field(block.fields, "Steuerzeitpunkt (Code)", vat_point_code_text(invoice.vat_point_date_code.text),
                  invoice.vat_point_date_code.term);
    return block;
}

void add_total(Table& table, const Context& context, std::string label, const model::Amount& amount,
               bool emphasis = false) {
    if (amount.blank()) return;
    Row row;
    row.cells = {Value{std::move(label), amount.term}, Value{context.amount(amount), amount.term}};
    row.emphasis = emphasis;
    table.rows.push_back(std::move(row));
}

Table totals_table(const Context& context) {
    const model::DocumentTotals& totals = context.invoice.totals;
    Table table{"Gesamtbeträge", totals.term, {{"", Align::Left}, {"", Align::Right}}, {}};
    add_total(table, context, "Summe der Positionen (netto)", totals.line_net_total);
    add_total(table, context, "Summe der Nachlässe", totals.allowance_total);
    add_total(table, context, "Summe der Zuschläge", totals.charge_total);
    add_total(table, context, "Gesamtbetrag ohne Umsatzsteuer", totals.total_without_vat);
    add_total(table, context, "Umsatzsteuer", totals.vat_total);
    add_total(table, context, "Umsatzsteuer in Steuerwährung", totals.vat_total_accounting);
    add_total(table, context, "Gesamtbetrag mit Umsatzsteuer", totals.total_with_vat, true);
    add_total(table, context, "Bereits gezahlt", totals.paid_amount);
    add_total(table, context, "Rundungsbetrag", totals.rounding_amount);
    // A credit note's amount due is what the buyer gets back, not what the buyer pays.
    const bool credit_note = context.invoice.syntax == model::Syntax::UblCreditNote ||
                             payment::is_credit_note_code(context.invoice.type_code.text);
    add_total(table, context, credit_note ? "Gutgeschriebener Betrag" : "Zu zahlender Betrag", totals.amount_due, true);
    return table;
}

Table vat_table(const Context& context) {
    Table table{"Umsatzsteuer",
                "BG-23",
                {{"Kategorie", Align::Left},
                 {"Steuersatz", Align::Right},
                 {"Steuerbasisbetrag", Align::Right},
                 {"Steuerbetrag", Align::Right}},
                {}};
    for (const auto& vat : context.invoice.vat_breakdowns) {
        Row row;
        row.cells = {Value{explained_code(vat.category_code.text), vat.category_code.term},
                     Value{german_percent(vat.rate.text), vat.rate.term},
                     Value{context.amount(vat.taxable_amount), vat.taxable_amount.term},
                     Value{context.amount(vat.tax_amount), vat.tax_amount.term}};
        add_field(row.details, "Befreiungsgrund", vat.exemption_reason);
        add_field(row.details, "Befreiungsgrund (Code)", vat.exemption_reason_code);
        table.rows.push_back(std::move(row));
    }
    return table;
}

Table allowances_table(const Context& context) {
    Table table{"Nachlässe und Zuschläge",
                "BG-20 / BG-21",
                {{"Art", Align::Left},
                 {"Grund", Align::Left},
                 {"Grundlage", Align::Right},
                 {"Umsatzsteuer", Align::Left},
                 {"Betrag", Align::Right}},
                {}};
    const auto add = [&](const model::AllowanceCharge& entry) {
        Row row;
        row.cells = {Value{allowance_kind(entry), entry.term}, Value{allowance_reason(entry), entry.reason.term},
                     Value{allowance_basis(context, entry), entry.base_amount.term},
                     Value{vat_text(entry.vat_category_code, entry.vat_rate), entry.vat_category_code.term},
                     Value{context.amount(entry.amount), entry.amount.term}};
        table.rows.push_back(std::move(row));
    };
    for (const auto& entry : context.invoice.allowances) add(entry);
    for (const auto& entry : context.invoice.charges) add(entry);
    return table;
}

Block notes_block(const model::Invoice& invoice) {
    Block block = titled_block("Bemerkungen", "BG-1");
    block.first_line_is_name = false;
    for (const auto& note : invoice.notes) {
        if (note.text.blank()) continue;
        std::string text = note.text.text;
        if (!note.subject_code.blank()) text = note_subject_text(note.subject_code.text) + ": " + text;
        add_line(block.lines, std::move(text), note.text.term);
    }
    return block;
}

void add_block(Section& section, Block block) {
    if (!block.empty()) section.parts.emplace_back(BlockRow{{std::move(block)}});
}

void add_table(Section& section, Table table) {
    drop_empty_columns(table);
    if (!table.rows.empty()) section.parts.emplace_back(std::move(table));
}

}  // namespace

void build_overview(const Context& context, std::vector<Section>& sections) {
    const model::Invoice& invoice = context.invoice;
    Section section{"Übersicht", {}};
    BlockRow parties;
    for (Block block : {buyer_block(invoice.buyer), seller_block(invoice.seller)})
        if (!block.empty()) parties.blocks.push_back(std::move(block));
    if (!parties.blocks.empty()) section.parts.emplace_back(std::move(parties));
    add_block(section, invoice_data_block(context));
    add_table(section, totals_table(context));
    add_table(section, vat_table(context));
    add_table(section, allowances_table(context));
    if (auto box = payment_box(context)) section.parts.emplace_back(std::move(*box));
    add_block(section, notes_block(invoice));
    if (!section.parts.empty()) sections.push_back(std::move(section));
}

}  // namespace kolvaro::readable::detail
