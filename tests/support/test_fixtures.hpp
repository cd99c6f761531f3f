#pragma once
// PDFs made with qpdf for the test suites; file bytes and temporary folders come from
// test_files.hpp.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_files.hpp"

// Only named here: qpdf's headers stay in the few C++17 files that build PDFs.
class QPDF;

namespace kolvaro::test {

// Files to embed, in this order: name, bytes.
using Files = std::vector<std::pair<std::string, std::string>>;

// Pieces for tests that lay out the rest of the document themselves.

// An A4 page with nothing on it and no resources.
void add_blank_page(QPDF& pdf);
// Through qpdf's own name tree helper, so that the layout is the usual one and not the test's.
void embed_files(QPDF& pdf, const Files& files);

struct WriteOptions {
    bool static_id = false;  // the same /ID every time, so that the bytes repeat
    // Streams exactly as the test made them, even where they cannot be decoded.
    bool raw_streams = false;
    // Encrypted (AES-256) with this user password when set; an empty one locks the owner's rights
    // alone.
    std::optional<std::string> user_password = std::nullopt;
};
std::string pdf_bytes(QPDF& pdf, const WriteOptions& options = {});

// The PDF at `path` with the content of its embedded file `name` (as the name tree lists it)
// replaced by `data`, everything else as it was. Throws std::runtime_error when there is no such file.
std::string with_embedded_file(const fs::path& path, std::string_view name, std::string_view data);

// One blank A4 page, with these files in the EmbeddedFiles name tree.
std::string blank_pdf(const Files& files = {});

}  // namespace kolvaro::test
