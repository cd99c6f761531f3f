/*
 * Builds a small PDF in memory, first the pages and then the embedded files, and returns its
 * bytes, so tests need no PDF on disk.
 */
#include "pdf_tab_fixtures.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace kolvaro::app::testing {

std::string make_pdf(const std::vector<Page>& pages, const Files& files) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper page_helper(pdf);
    for (const Page& wanted : pages) {
        // The page size is in points from the origin. Resources are empty, so the content cannot
        // use named fonts or images.
        auto page = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(wanted.width) + " " +
                                    std::to_string(wanted.height) + "] /Resources << >> >>"));
        page.replaceKey("/Contents", pdf.newStream(wanted.content));
        // false appends, which keeps the pages in the order of the vector.
        page_helper.addPage(QPDFPageObjectHelper(page), false);
    }
    QPDFEmbeddedFileDocumentHelper embedded(pdf);
    for (const auto& [name, data] : files) {
        auto stream = QPDFEFStreamObjectHelper::createEFStream(pdf, data);
        embedded.replaceEmbeddedFile(name, QPDFFileSpecObjectHelper::createFileSpec(pdf, name, stream));
    }
    QPDFWriter writer(pdf);
    // The output has to be chosen before write(), and the buffer exists only after it.
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    // The explicit length keeps zero bytes in the PDF from ending the string early.
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

}  // namespace kolvaro::app::testing
