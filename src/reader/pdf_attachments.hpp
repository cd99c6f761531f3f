#pragma once
// The files embedded in a PDF, as its EmbeddedFiles name tree lists them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
std::vector<EmbeddedFile> read_pdf_attachments(const std::filesystem::path& path);

}  // namespace kolvaro::reader
