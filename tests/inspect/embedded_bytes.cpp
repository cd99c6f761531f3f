/*
 * Reads one attachment of a PDF through qpdf, giving the tests a reference for the sizes and bytes
 * they expect.
 */
#include "embedded_bytes.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>

namespace kolvaro::inspect::test {

std::string embedded_bytes(const std::filesystem::path& pdf_path, const std::string& name) {
    QPDF pdf;
    pdf.processFile(pdf_path.string().c_str());
    QPDFEmbeddedFileDocumentHelper attachments(pdf);
    const auto filespec = attachments.getEmbeddedFile(name);
    if (!filespec) return {};
    const auto buffer = filespec->getEmbeddedFileStream().getStreamData(qpdf_dl_all);
    // An attachment without content gives the same empty string as a missing one, so callers
    // cannot tell them apart.
    if (buffer->getSize() == 0) return {};
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

}  // namespace kolvaro::inspect::test
