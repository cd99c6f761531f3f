#pragma once
// PDFs made in the tests with qpdf: pages with content and rotation, embedded files, a password.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "test_fixtures.hpp"

namespace kolvaro::pdf_preview::test {

namespace fs = std::filesystem;
using kolvaro::test::TempDir;

inline const fs::path CORPUS_DIR = KOLVARO_CORPUS_DIR;
inline const fs::path EXAMPLES_DIR = KOLVARO_EXAMPLES_DIR;

// A red square in the lower left quarter; the rest of the page stays white.
inline const std::string RED_SQUARE = "1 0 0 rg 10 10 80 80 re f";

struct PageLayout {
    double width = 200;
    double height = 100;
    int rotate = 0;
    std::string content = "0 0 1 rg 20 20 60 40 re f";  // a blue rectangle
    std::string crop_box;  // "[x1 y1 x2 y2]" when not empty
    // A widget annotation over the whole page whose appearance draws this content.
    std::string annotation_appearance;
};

struct PdfLayout {
    std::vector<PageLayout> pages{PageLayout{}};
    kolvaro::test::Files files;
    std::string user_password;
    bool encrypt = false;  // also without a user password (the owner's alone)
};

inline std::string number(double value) { return std::to_string(value); }

inline std::string make_pdf(const PdfLayout& layout) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    for (const PageLayout& p : layout.pages) {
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
    kolvaro::test::embed_files(pdf, layout.files);
    kolvaro::test::WriteOptions options;
    if (layout.encrypt || !layout.user_password.empty()) options.user_password = layout.user_password;
    return kolvaro::test::pdf_bytes(pdf, options);
}

inline std::string pdf_with_pages(std::vector<PageLayout> pages) {
    PdfLayout layout;
    layout.pages = std::move(pages);
    return make_pdf(layout);
}

inline std::string pdf_with_files(kolvaro::test::Files files) {
    PdfLayout layout;
    layout.files = std::move(files);
    return make_pdf(layout);
}

inline std::string locked_pdf(std::string user_password) {
    PdfLayout layout;
    layout.user_password = std::move(user_password);
    return make_pdf(layout);
}

inline PageLayout page_of_width(double width) {
    PageLayout page;
    page.width = width;
    return page;
}

}  // namespace kolvaro::pdf_preview::test
