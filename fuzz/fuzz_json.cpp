// Untrusted invoice XML through kolvaro-inspect's JSON writer: the record of a document and its
// one line, whatever bytes the values carry. Nothing worse than InvoiceReadError from the parse.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "inspect/describe.hpp"
#include "reader/errors.hpp"
#include "reader/invoice_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace kolvaro;
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kolvaro-fuzz-json-" + std::to_string(getpid()) + ".xml");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    try {
        const reader::InvoiceDocument document = reader::load_invoice(path);
        inspect::to_line(inspect::describe_document(document));
    } catch (const reader::InvoiceReadError&) {
    }
    // The error record too, with the bytes as a message.
    inspect::to_line(inspect::describe_error(path, std::string(reinterpret_cast<const char*>(bytes), size)));
    return 0;
}
