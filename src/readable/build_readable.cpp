#include "readable/readable_invoice.hpp"

#include <variant>

#include "model/invoice.hpp"
#include "readable/build_support.hpp"
#include "readable/codes.hpp"
#include "readable/german_format.hpp"

namespace kolvaro::readable {
namespace {

std::string document_title(const model::Invoice& invoice) {
    if (invoice.syntax == model::Syntax::UblCreditNote) return "Gutschrift";
    const std::string meaning = code_meaning(invoice.type_code.text);
    if (!meaning.empty()) return meaning;
    const std::string typed = document_type_text(invoice.type_code.text);
    if (const auto dash = typed.find(" – "); dash != std::string::npos) return typed.substr(dash + 5);
    return "Rechnung";
}

}  // namespace

ReadableInvoice build_readable_invoice(const model::Invoice& invoice, const payment::PaymentContext& payment) {
    ReadableInvoice document;
    document.title = document_title(invoice);
    document.number = Value{invoice.number.text, invoice.number.term};
    document.issue_date = Value{format_date(invoice.issue_date), invoice.issue_date.term};
    document.seller_name = invoice.seller.name.text;

    const detail::Context context{invoice, invoice.currency_code.text, &payment};
    detail::build_overview(context, document.sections);
    detail::build_positions(context, document.sections);
    detail::build_additions(context, document.sections);
    detail::build_attachments(context, document.sections);
    return document;
}

ReadableInvoice readable_invoice_of(reader::Element root, std::size_t max_lines,
                                    const payment::PaymentContext& payment) {
    return build_readable_invoice(model::build_invoice(root, max_lines), payment);
}

std::size_t position_rows(const ReadableInvoice& document) {
    for (const auto& section : document.sections) {
        if (section.title != "Positionen") continue;
        for (const auto& part : section.parts)
            if (const auto* table = std::get_if<Table>(&part)) return table->rows.size() + table->rows_left_out;
    }
    return 0;
}

bool has_every_line(const ReadableInvoice& document) {
    for (const auto& section : document.sections)
        for (const auto& part : section.parts)
            if (const auto* table = std::get_if<Table>(&part); table && table->rows_left_out > 0) return false;
    return true;
}

std::string document_heading(const ReadableInvoice& document) {
    if (document.number.text.empty()) return document.title;
    return document.title + " Nr. " + document.number.text;
}

std::string running_header(const ReadableInvoice& document) {
    if (document.seller_name.empty()) return document_heading(document);
    return document.seller_name + " · " + document_heading(document);
}

}  // namespace kolvaro::readable
