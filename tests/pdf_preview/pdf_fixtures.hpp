#pragma once
// PDFs made in the tests with qpdf: pages with content and rotation, embedded files, a password.

#include <qpdf/Buffer.hh>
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

namespace kolvaro::pdf_preview::test {

namespace fs = std::filesystem;

inline const fs::path CORPUS_DIR = KOLVARO_CORPUS_DIR;
inline const fs::path EXAMPLES_DIR = KOLVARO_EXAMPLES_DIR;

// A red square in the lower left quarter; the rest of the page stays white.
inline const std::string RED_SQUARE = "1 0 0 rg 10 10 80 80 re f";

struct PageSpec {
    double width = 200;
    double height = 100;
    int rotate = 0;
    std::string content = "0 0 1 rg 20 20 60 40 re f";  // a blue rectangle
    std::string crop_box;  // "[x1 y1 x2 y2]" when not empty
    // A widget annotation over the whole page whose appearance draws this content.
    std::string annotation_appearance;
};

struct PdfSpec {
    std::vector<PageSpec> pages{PageSpec{}};
    std::vector<std::pair<std::string, std::string>> files;  // embedded: name, bytes
    std::string user_password;
    bool encrypt = false;  // also without a user password (the owner's alone)
};

inline std::string number(double value) { return std::to_string(value); }

inline std::string make_pdf(const PdfSpec& spec) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    for (const PageSpec& p : spec.pages) {
        std::string dict = "<< /Type /Page /MediaBox [0 0 " + number(p.width) + " " +
                           number(p.height) + "] /Resources << >>";
        if (p.rotate != 0) dict += " /Rotate " + std::to_string(p.rotate);
        if (!p.crop_box.empty()) dict += " /CropBox " + p.crop_box;
        dict += " >>";
        auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse(dict));
        page.replaceKey("/Contents", pdf.newStream(p.content));
        if (!p.annotation_appearance.empty()) {
            auto appearance = pdf.newStream(p.annotation_appearance);
            appearance.getDict().replaceKey(
                "/BBox", QPDFObjectHandle::parse("[0 0 " + number(p.width) + " " +
                                                 number(p.height) + "]"));
            appearance.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
            auto annotation = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                "<< /Type /Annot /Subtype /Widget /FT /Btn /T (knopf) /F 4 /Rect [0 0 " +
                number(p.width) + " " + number(p.height) + "] >>"));
            auto ap = QPDFObjectHandle::newDictionary();
            ap.replaceKey("/N", appearance);
            annotation.replaceKey("/AP", ap);
            page.replaceKey("/Annots", QPDFObjectHandle::newArray({annotation}));
            auto form = QPDFObjectHandle::newDictionary();
            form.replaceKey("/Fields", QPDFObjectHandle::newArray({annotation}));
            pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(form));
        }
        pages.addPage(page, false);
    }
    QPDFEmbeddedFileDocumentHelper attachments(pdf);
    for (const auto& [name, data] : spec.files) {
        auto stream = QPDFEFStreamObjectHelper::createEFStream(pdf, data);
        attachments.replaceEmbeddedFile(
            name, QPDFFileSpecObjectHelper::createFileSpec(pdf, name, stream));
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    if (spec.encrypt || !spec.user_password.empty())
        writer.setR6EncryptionParameters(spec.user_password.c_str(), "eigentuemer", true, true,
                                         true, true, true, true, qpdf_r3p_full, true);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

inline std::string pdf_with_pages(std::vector<PageSpec> pages) {
    PdfSpec spec;
    spec.pages = std::move(pages);
    return make_pdf(spec);
}

inline std::string pdf_with_files(std::vector<std::pair<std::string, std::string>> files) {
    PdfSpec spec;
    spec.files = std::move(files);
    return make_pdf(spec);
}

inline std::string locked_pdf(std::string user_password) {
    PdfSpec spec;
    spec.user_password = std::move(user_password);
    return make_pdf(spec);
}

inline PageSpec page_of_width(double width) {
    PageSpec page;
    page.width = width;
    return page;
}

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("kolvaro-pdf-preview-test-" + std::to_string(rd()));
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

}  // namespace kolvaro::pdf_preview::test
