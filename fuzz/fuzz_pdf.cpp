// Untrusted PDF bytes through the whole loading path: nothing worse than InvoiceReadError.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "reader/errors.hpp"
#include "reader/invoice_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // Built once per process and reused for each input; the process id keeps parallel fuzzing
    // processes from overwriting each other's file.
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kolvaro-fuzz-" + std::to_string(getpid()) + ".pdf");
    {
        // The inner block closes the stream, flushing the bytes before load_invoice opens the
        // path; trunc drops the previous input.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    try {
        kolvaro::reader::load_invoice(path);
    } catch (const kolvaro::reader::InvoiceReadError&) {
    }
    return 0;
}
