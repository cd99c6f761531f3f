// Untrusted XML bytes: nothing worse than InvoiceReadError may come out.
#include <cstddef>
#include <cstdint>
#include <string_view>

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
        read_xml_attachments(root);
    } catch (const InvoiceReadError&) {
    }
    return 0;
}
