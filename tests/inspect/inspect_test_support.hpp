#pragma once
// Fixtures for the kolvaro-inspect tests; the folders, bytes and PDFs come from the shared ones.

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>

#include <filesystem>
#include <string>

#include "test_fixtures.hpp"

namespace kolvaro::inspect::test {

namespace fs = std::filesystem;
using kolvaro::test::blank_pdf;
using kolvaro::test::read_bytes;
using kolvaro::test::TempDir;

inline const fs::path EXAMPLES_DIR = KOLVARO_EXAMPLES_DIR;
inline const fs::path CORPUS_DIR = KOLVARO_CORPUS_DIR;

// The content of one embedded file as qpdf itself reads it, independent of our reader.
inline std::string embedded_bytes(const fs::path& pdf_path, const std::string& name) {
    QPDF pdf;
    pdf.processFile(pdf_path.string().c_str());
    QPDFEmbeddedFileDocumentHelper attachments(pdf);
    const auto spec = attachments.getEmbeddedFile(name);
    if (!spec) return {};
    const auto buffer = spec->getEmbeddedFileStream().getStreamData(qpdf_dl_all);
    if (buffer->getSize() == 0) return {};
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

}  // namespace kolvaro::inspect::test
