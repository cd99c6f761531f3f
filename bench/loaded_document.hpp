#pragma once
// A benchmark's input document, read once before the runs.

#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "reader/invoice_document.hpp"

namespace kolvaro::bench {

// The document at `file`; null, with the reason on standard error, when it cannot be read.
inline std::shared_ptr<const reader::InvoiceDocument> loaded_document(const std::filesystem::path& file) {
    try {
        return std::make_shared<const reader::InvoiceDocument>(reader::load_invoice(file));
    } catch (const std::exception& error) {
        std::cerr << file.string() << ": " << error.what() << '\n';
        return nullptr;
    }
}

}  // namespace kolvaro::bench
