#include "inspect/describe.hpp"

#include <exception>
#include <memory>

#include "model/invoice.hpp"
#include "model/summary.hpp"
#include "payment/payment.hpp"
#include "checks/checks.hpp"
#include "inspect/validation_json.hpp"
#include "pdf_consistency/consistency.hpp"
#include "pdf_preview/pdf_renderer.hpp"
#include "pdf_preview/preview_sources.hpp"

#include "reader/errors.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::inspect {

namespace {

void add_root(const reader::InvoiceDocument& document, Json& record) {
    const reader::Element root = document.root();
    if (!root) {
        record["root_local_name"] = nullptr;
        record["root_namespace"] = nullptr;
        return;
    }
    record["root_local_name"] = std::string(reader::local_name(root.tag()));
    record["root_namespace"] = std::string(reader::namespace_uri(root.tag()));
}

Json describe_attachments(const reader::InvoiceDocument& document) {
    Json list = Json::array();
    for (const auto& attachment : document.attachments) {
        Json entry = {{"name", attachment.name},
                      {"size", attachment.size},
                      {"kind", pdf_preview::attachment_kind(attachment.name, document.xml_name)}};
        if (!attachment.unreadable.empty()) {
            // Inflates past the limits: its size is unknown and it is never opened.
            entry["size"] = nullptr;
            entry["error"] = attachment.unreadable;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

Json describe_xml_attachments(const reader::InvoiceDocument& document) {
    Json list = Json::array();
    for (const auto& file : document.xml_attachments.files) {
        Json size = nullptr;
        if (file.data) size = file.data->size();
        list.push_back({{"name", file.name}, {"mime", file.mime}, {"size", size}});
    }
    return list;
}

Json page_count(const pdf_preview::PdfPreviewSource& source) {
    try {
        return pdf_preview::PdfRenderer(source).page_count();
    } catch (const std::exception&) {
        return nullptr;
    }
}

Json describe_preview_sources(const reader::InvoiceDocument& document) {
    // A share that owns nothing: the sources live only within this call, inside `document`.
    const std::shared_ptr<const reader::InvoiceDocument> borrowed(std::shared_ptr<const void>(), &document);
    Json list = Json::array();
    for (const auto& source : pdf_preview::preview_sources(borrowed)) {
        Json index = nullptr;
        if (source.attachment_index) index = *source.attachment_index;
        list.push_back({{"label", source.label}, {"attachment_index", index}, {"page_count", page_count(source)}});
    }
    return list;
}

// Field names and order as in InvoiceSummary.
Json describe_summary(const model::Invoice& invoice) {
    if (!invoice.root) return nullptr;
    const model::InvoiceSummary s = model::extract_summary(invoice);
    return {{"format_name", s.format_name},
            {"invoice_number", s.invoice_number},
            {"issue_date", s.issue_date},
            {"delivery_note", s.delivery_note},
            {"delivery_date", s.delivery_date},
            {"due_date", s.due_date},
            {"seller", s.seller},
            {"buyer", s.buyer},
            {"delivery_address", s.delivery_address},
            {"currency", s.currency},
            {"grand_total", s.grand_total}};
}

// Field names and order as in LineItem.
Json describe_line_items(const reader::InvoiceDocument& document) {
    Json list = Json::array();
    if (!document.root()) return list;
    model::for_each_line_item(document.root(), [&list](const model::LineItem& item) {
        list.push_back({{"position", item.position},
                        {"item_id", item.item_id},
                        {"name", item.name},
                        {"description", item.description},
                        {"quantity", item.quantity},
                        {"unit", item.unit},
                        {"unit_price", item.unit_price},
                        {"price_basis", item.price_basis},
                        {"tax_rate", item.tax_rate},
                        {"line_total", item.line_total},
                        {"delivery_note", item.delivery_note}});
    });
    return list;
}

Json decimal_or_null(const model::Decimal& value) {
    if (!value.is_number()) return nullptr;
    return value.to_fixed(2);
}

// What the payment box shows; null when the invoice names no payment.
Json describe_payment(const model::Invoice& invoice, const payment::PaymentContext& context) {
    if (!invoice.root) return nullptr;
    const auto payment = payment::payment_of(invoice, context);
    if (!payment) return nullptr;
    Json qr = nullptr;
    if (payment->epc_qr) qr = *payment->epc_qr;
    Json accounts = Json::array();
    for (const auto& account : payment->accounts)
        accounts.push_back({{"iban", account.iban}, {"bic", account.bic}, {"name", account.name}});
    Json discount = nullptr;
    if (payment->discount) {
        const payment::Discount& d = *payment->discount;
        discount = {{"percent", d.percent.to_fixed(2)},
                    {"amount", decimal_or_null(d.amount)},
                    {"until", d.until.empty() ? Json(nullptr) : Json(d.until)},
                    {"amount_due_with_discount", decimal_or_null(d.amount_due_with_discount)}};
    }
    return {{"amount_due", payment->amount_due},
            {"currency", payment->currency},
            {"due_date", payment->due_date.empty() ? payment->due_date_text : payment->due_date},
            {"payee", payment->payee},
            {"iban", payment->iban},
            {"bic", payment->bic},
            {"remittance", payment->remittance},
            {"epc_qr", qr},
            {"accounts", std::move(accounts)},
            {"credit_note", payment->credit_note},
            {"discount", std::move(discount)}};
}

// What the pages and the XML agree on; {"checked": false, "reason"} for a file without both.
Json describe_pdf_consistency(const pdf_consistency::Consistency& consistency) {
    Json differences = Json::array();
    for (const auto* term : consistency.differences())
        differences.push_back({{"bt", term->term}, {"xml", term->xml}, {"pdf", term->pdf}});
    return {{"checked", consistency.checked},
            {"reason", consistency.reason},
            {"confirmed", consistency.confirmed()},
            {"differences", std::move(differences)},
            {"not_checked", consistency.not_checked()}};
}

}  // namespace

std::string path_text(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::string unexpected_error_text(const std::string& message) {
    return "Unerwarteter Fehler:\n" + message;
}

Json describe_document(const reader::InvoiceDocument& document) {
    Json record;
    record["source_path"] = path_text(document.source_path);
    record["format"] = document.format_name();
    record["has_xml"] = document.has_xml();
    record["xml_name"] = document.xml_name;
    add_root(document, record);
    record["element_count"] = document.element_count();
    record["attachments"] = describe_attachments(document);
    record["xml_attachments"] = describe_xml_attachments(document);
    record["preview_sources"] = describe_preview_sources(document);
    // One model serves the summary and the payment; the lines are read one at a time.
    const model::Invoice invoice = model::build_invoice(document.root(), 0);
    record["summary"] = describe_summary(invoice);
    record["line_items"] = describe_line_items(document);
    const pdf_consistency::Consistency consistency = pdf_consistency::check_document(document, invoice);
    record["payment"] = describe_payment(invoice, pdf_consistency::payment_context_of(consistency));
    record["pdf_consistency"] = describe_pdf_consistency(consistency);
    record["validation"] = describe_validation(checks::check_invoice(document));
    return record;
}

Json describe_error(const std::filesystem::path& given, const std::string& message) {
    return Json{{"source_path", path_text(given)}, {"error", message}};
}

Inspection inspect_file(const std::filesystem::path& given) {
    try {
        return {describe_document(reader::load_invoice(given)), true};
    } catch (const reader::InvoiceReadError& error) {
        return {describe_error(given, error.what()), false};
    } catch (const std::exception& error) {
        return {describe_error(given, unexpected_error_text(error.what())), false};
    } catch (...) {
        return {describe_error(given, unexpected_error_text("unbekannte Ausnahme")), false};
    }
}

std::string to_line(const Json& record) {
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kolvaro::inspect
