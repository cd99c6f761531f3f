// Untrusted invoice XML through what the header panel and the positions read: the business
// terms, the summary made of them and the line items. Nothing worse than InvoiceReadError from
// the parse.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/invoice.hpp"
#include "model/summary.hpp"
#include "reader/errors.hpp"
#include "reader/xml_parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace kolvaro;
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    try {
        const auto tree = reader::safe_parse_xml(data);
        const reader::Element root = tree->root();
        model::extract_summary(model::build_invoice(root));
        model::extract_line_items(root);
    } catch (const reader::InvoiceReadError&) {
    }
    return 0;
}
