// Untrusted XML bytes: nothing worse than InvoiceReadError may come out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "checks/checks.hpp"
#include "model/invoice.hpp"
#include "model/summary.hpp"
#include "payment/payment.hpp"
#include "reader/errors.hpp"
#include "reader/invoice_document.hpp"
#include "reader/xml_attachments.hpp"
#include "reader/xml_parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace kolvaro::reader;
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    looks_like_xml(data);
    decode_xml(data);
    decode_base64(data);
    try {
        const auto tree = safe_parse_xml(data);
        const Element root = tree->root();
        detect_format(root);
        element_text(root);
        descendants(root, "ID");
        // The business terms never throw on content, and no Decimal may crash on what it reads.
        const kolvaro::model::Invoice invoice = kolvaro::model::build_invoice(root);
        kolvaro::model::Decimal sum = kolvaro::model::Decimal::from_integer(0);
        for (const auto& line : invoice.lines) sum = (sum + line.net_amount.value * line.quantity.value).round_xpath();
        sum.to_string();
        // The summary panel and the positions, made from the model of whatever came.
        kolvaro::model::extract_summary(invoice);
        kolvaro::model::for_each_line_item(root, [](const kolvaro::model::LineItem&) {});
        // The payment box and its QR code from whatever the invoice says.
        if (const auto payment = kolvaro::payment::payment_of(invoice); payment && payment->epc_qr)
            kolvaro::payment::qr_matrix(*payment->epc_qr);
        read_xml_attachments(root);
        // The rules never throw on content either; a value they cannot read is a finding.
        kolvaro::checks::check_invoice(root);
    } catch (const InvoiceReadError&) {
    }
    return 0;
}
