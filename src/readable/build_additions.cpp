// "Zusätze": what the overview leaves out — more about seller and buyer, the tax
// representative, the delivery, the references, the payee, the process and third-party payments.

#include <string>
#include <utility>

#include "readable/build_support.hpp"
#include "readable/codes.hpp"
#include "readable/german_format.hpp"

namespace kolvaro::readable::detail {
namespace {

// Holds only what seller_block in the overview leaves out, so a field moved between the two has to
// be removed from the other or it appears twice. The title marks it as a continuation, since both
// blocks carry the same seller term.
Block seller_more(const model::Seller& seller) {
    Block block = titled_block("Verkäufer – weitere Angaben", seller.term);
    add_field(block.fields, "Handelsname", seller.trading_name);
    // A seller can have several identifiers, and each is added under the same label in document
    // order. The buyer has a single one, which buyer_block already shows.
    for (const auto& identifier : seller.identifiers) add_identifier(block.fields, "Kennung", identifier);
    add_identifier(block.fields, "Registernummer", seller.legal_registration_id);
    add_field(block.fields, "Rechtliche Informationen", seller.additional_legal_information);
    return block;
}

Block buyer_more(const model::Buyer& buyer) {
    Block block = titled_block("Käufer – weitere Angaben", buyer.term);
    add_field(block.fields, "Handelsname", buyer.trading_name);
    add_identifier(block.fields, "Registernummer", buyer.legal_registration_id);
    return block;
}

// Name and address go into the lines and the VAT number into the labelled fields, the same split
// as in the party blocks of the overview.
Block tax_representative(const model::TaxRepresentative& party) {
    Block block = titled_block("Steuervertreter", party.term);
    add_line(block.lines, party.name.text, party.name.term);
    add_address(block.lines, party.address);
    add_field(block.fields, "USt-IdNr.", party.vat_identifier);
    return block;
}

// The delivery date is also shown as "Leistungsdatum" in the overview's invoice data. It is
// repeated here so that the block is complete beside the place of delivery.
Block delivery(const model::Delivery& delivery) {
    Block block = titled_block("Lieferung", delivery.term);
    add_line(block.lines, delivery.party_name.text, delivery.party_name.term);
    add_address(block.lines, delivery.address);
    add_identifier(block.fields, "Lieferort", delivery.location_identifier);
    add_field(block.fields, "Lieferdatum", delivery.actual_delivery_date);
    return block;
}

// Takes the references that invoice_data_block doesn't show; buyer reference, purchase order and
// sales order stay there. The block term is empty because the values come from separate invoice
// fields, each passed on with its own term.
Block references(const model::Invoice& invoice) {
    Block block = titled_block("Referenzen", "");
    add_field(block.fields, "Vertrag", invoice.contract_reference);
    add_field(block.fields, "Projekt", invoice.project_reference);
    add_field(block.fields, "Wareneingangsmeldung", invoice.receiving_advice_reference);
    add_field(block.fields, "Lieferschein", invoice.despatch_advice_reference);
    add_field(block.fields, "Ausschreibung / Los", invoice.tender_or_lot_reference);
    add_identifier(block.fields, "Abgerechnetes Objekt", invoice.invoiced_object_identifier);
    add_field(block.fields, "Buchungsreferenz des Käufers", invoice.buyer_accounting_reference);
    for (const auto& preceding : invoice.preceding_invoices) {
        std::string text = preceding.reference.text;
        // Joins number and date into one value. Reference "R-7" with a date D reads "R-7 vom D", a
        // missing reference gives "vom D" without a leading blank, and a date that formats to
        // nothing leaves the reference alone.
        if (const std::string date = format_date(preceding.issue_date); !date.empty())
            text += (text.empty() ? "vom " : " vom ") + date;
        // The text may combine two fields, so it carries the term of the whole preceding-invoice
        // group instead of that of the reference.
        add_field(block.fields, "Vorausgegangene Rechnung", std::move(text), preceding.term);
    }
    return block;
}

Block payee(const model::Payee& payee) {
    Block block = titled_block("Zahlungsempfänger", payee.term);
    add_line(block.lines, payee.name.text, payee.name.term);
    add_identifier(block.fields, "Kennung", payee.identifier);
    add_identifier(block.fields, "Registernummer", payee.legal_registration_id);
    return block;
}

Block process(const model::ProcessControl& process) {
    Block block = titled_block("Prozess", process.term);
    add_field(block.fields, "Geschäftsprozess", process.business_process_type);
    add_field(block.fields, "Spezifikation", process.specification_identifier);
    return block;
}

// Builds the table even when there are no payments; the caller checks for rows. The cells of a row
// must stay in the order of the column headers, as nothing but position links them.
Table third_party_payments(const Context& context) {
    Table table{"Zahlungen Dritter",
                "BG-DEX-09",
                {{"Art", Align::Left}, {"Beschreibung", Align::Left}, {"Betrag", Align::Right}},
                {}};
    for (const auto& entry : context.invoice.third_party_payments) {
        Row row;
        row.cells = {Value{entry.type.text, entry.type.term}, Value{entry.description.text, entry.description.term},
                     Value{context.amount(entry.amount), entry.amount.term}};
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace

// Builds the section in reading order and appends it only if at least one part was added, so an
// invoice without extra details gets no empty "Zusätze" heading.
void build_additions(const Context& context, std::vector<Section>& sections) {
    const model::Invoice& invoice = context.invoice;
    Section section{"Zusätze", {}};
    // Pairs side by side where they belong together, as on paper.
    const auto add_row = [&section](std::vector<Block> blocks) {
        // The blocks arrive by value and are moved into the row, so the loop needs a non-const
        // reference. An empty partner is left out and the other stands alone; if both are empty,
        // no row is added.
        BlockRow row;
        for (auto& block : blocks)
            if (!block.empty()) row.blocks.push_back(std::move(block));
        if (!row.blocks.empty()) section.parts.emplace_back(std::move(row));
    };
    add_row({seller_more(invoice.seller), buyer_more(invoice.buyer)});
    add_row({tax_representative(invoice.tax_representative), payee(invoice.payee)});
    add_row({delivery(invoice.delivery), references(invoice)});
    add_row({process(invoice.process)});
    // The rows are tested before the table is moved into the section. Unlike add_table in the
    // overview, this keeps all three columns even if one has no content.
    if (Table table = third_party_payments(context); !table.rows.empty()) section.parts.emplace_back(std::move(table));
    if (!section.parts.empty()) sections.push_back(std::move(section));
}

// Lists the supporting documents in one table, one row per document, including those that only
// point to an external location. The table has no title of its own because the section heading
// "Anlagen" already names it.
void build_attachments(const Context& context, std::vector<Section>& sections) {
    Table table{
        "",
        "BG-24",
        {{"Kennung", Align::Left}, {"Beschreibung", Align::Left}, {"Datei", Align::Left}, {"Verweis", Align::Left}},
        {}};
    for (const auto& document : context.invoice.documents) {
        std::string file = document.attachment.filename.text;
        // File name and MIME type share one cell: "plan.pdf" with "application/pdf" becomes
        // "plan.pdf (application/pdf)", and without a name just "(application/pdf)".
        if (!document.attachment.mime_code.text.empty()) {
            if (!file.empty()) file += " ";
            file += "(" + document.attachment.mime_code.text + ")";
        }
        // Has to follow the MIME step, so the generic text appears only when neither name nor type
        // is known. A blank attachment keeps an empty cell, which lets a document with only a link
        // show no file.
        if (file.empty() && !document.attachment.blank()) file = "eingebettete Datei";
        Row row;
        row.cells = {Value{document.reference.text, document.reference.term},
                     Value{document.description.text, document.description.term},
                     Value{std::move(file), document.attachment.term},
                     Value{document.external_location.text, document.external_location.term}};
        table.rows.push_back(std::move(row));
    }
    if (table.rows.empty()) return;
    // Runs after the last row is added, since a column can be judged empty only over all rows, and
    // before the table is moved away.
    drop_empty_columns(table);
    Section section{"Anlagen", {}};
    section.parts.emplace_back(std::move(table));
    sections.push_back(std::move(section));
}

}  // namespace kolvaro::readable::detail
