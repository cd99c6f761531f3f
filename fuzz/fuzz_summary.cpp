// Untrusted invoice XML through what the header panel and the positions read: the summary and
// the line items, with their dates. Nothing worse than InvoiceReadError from the parse.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader/dates.hpp"
#include "reader/errors.hpp"
#include "reader/line_items.hpp"
#include "reader/summary.hpp"
#include "reader/xml_parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace kolvaro::reader;
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    try {
        const auto tree = safe_parse_xml(data);
        const Element root = tree->root();
        extract_summary(root);
        extract_line_items(root);
        extract_cii_line_items(root);
        extract_ubl_line_items(root, false);
        extract_ubl_line_items(root, true);
    } catch (const InvoiceReadError&) {
    }
    return 0;
}
