#include "test_fixtures.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <stdexcept>

namespace kolvaro::test {

void add_blank_page(QPDF& pdf) {
    auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
}

void embed_files(QPDF& pdf, const Files& files) {
    QPDFEmbeddedFileDocumentHelper attachments(pdf);
    for (const auto& [name, data] : files) {
        auto stream = QPDFEFStreamObjectHelper::createEFStream(pdf, data);
        attachments.replaceEmbeddedFile(name, QPDFFileSpecObjectHelper::createFileSpec(pdf, name, stream));
    }
}

std::string pdf_bytes(QPDF& pdf, const WriteOptions& options) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    if (options.static_id) writer.setStaticID(true);
    if (options.raw_streams) {
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
    }
    if (options.user_password)
        writer.setR6EncryptionParameters(options.user_password->c_str(), "eigentuemer", true, true, true, true, true,
                                         true, qpdf_r3p_full, true);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::string with_embedded_file(const fs::path& path, std::string_view name, std::string_view data) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.string().c_str());
    const auto file = QPDFEmbeddedFileDocumentHelper(pdf).getEmbeddedFile(std::string(name));
    if (!file) throw std::runtime_error("no embedded file " + std::string(name));
    auto stream = file->getEmbeddedFileStream();
    stream.replaceStreamData(std::string(data), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    // The size and checksum that describe the old content would no longer fit.
    auto params = stream.getDict().getKey("/Params");
    if (params.isDictionary()) {
        params.removeKey("/CheckSum");
        params.replaceKey("/Size", QPDFObjectHandle::newInteger(static_cast<long long>(data.size())));
    }
    return pdf_bytes(pdf);
}

std::string blank_pdf(const Files& files) {
    QPDF pdf;
    pdf.emptyPDF();
    add_blank_page(pdf);
    embed_files(pdf, files);
    return pdf_bytes(pdf);
}

}  // namespace kolvaro::test
