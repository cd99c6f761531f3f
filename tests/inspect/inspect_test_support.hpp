#pragma once
// Fixtures for the kolvaro-inspect tests: temporary folders, small PDFs made with qpdf, bytes.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kolvaro::inspect::test {

namespace fs = std::filesystem;

inline const fs::path EXAMPLES_DIR = KOLVARO_EXAMPLES_DIR;
inline const fs::path CORPUS_DIR = KOLVARO_CORPUS_DIR;

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("kolvaro-inspect-test-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path file(std::string_view name, std::string_view content) const {
        const auto p = path_ / name;
        std::ofstream(p, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        return p;
    }

private:
    fs::path path_;
};

// A one-page PDF with the given files in its EmbeddedFiles name tree.
inline fs::path write_pdf(const fs::path& path,
                          const std::vector<std::pair<std::string, std::string>>& files) {
    QPDF pdf;
    pdf.emptyPDF();
    auto page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    QPDFEmbeddedFileDocumentHelper attachments(pdf);
    for (const auto& [name, data] : files) {
        auto stream = QPDFEFStreamObjectHelper::createEFStream(pdf, data);
        attachments.replaceEmbeddedFile(
            name, QPDFFileSpecObjectHelper::createFileSpec(pdf, name, stream));
    }
    QPDFWriter writer(pdf, path.string().c_str());
    writer.write();
    return path;
}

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
