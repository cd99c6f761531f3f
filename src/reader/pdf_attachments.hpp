#pragma once
// The files embedded in a PDF, as its EmbeddedFiles name tree lists them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "reader/load_control.hpp"

namespace kolvaro::reader {

inline constexpr std::uintmax_t MAX_PDF_BYTES = 524'288'000;
// Bound on the decoded content of all embedded files of one PDF together (a small compressed
// stream can inflate without limit); beyond it the listing fails.
inline constexpr std::uintmax_t MAX_EMBEDDED_BYTES = 1'048'576'000;

struct EmbeddedFile {
    std::string name;  // as stored (UTF-8), possibly with a folder part; never empty
    std::string data;  // complete content
};

// Every embedded file with byte content, in name-tree order. Throws InvoiceReadError; an
// operating-system error while asking for the file's size propagates as filesystem_error.
// With a control, the bytes qpdf reads of the file count against its total (the file's size;
// a damaged file is read more than once), and a cancel stops the reading.
std::vector<EmbeddedFile> read_pdf_attachments(const std::filesystem::path& path, LoadControl* control = nullptr);

}  // namespace kolvaro::reader
