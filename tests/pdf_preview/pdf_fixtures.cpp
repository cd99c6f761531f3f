/*
 * Builds small PDFs in memory from a layout and returns their bytes. make_pdf does the work: it
 * writes each page dictionary as PDF text, lets qpdf parse it and attaches the streams, then
 * embeds the files and decides on the password just before writing. The other builders fill in one
 * part of a PdfLayout and pass it on, so the remaining parts keep their defaults, such as the
 * single page.
 */
#include "pdf_fixtures.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace kolvaro::pdf_preview::test {

namespace {

// Gives fixed notation, 200 as "200.000000". PDF numbers may not have an exponent.
std::string number(double value) {
    return std::to_string(value);
}

}  // namespace

std::string make_pdf(const PdfLayout& layout) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    for (const PageLayout& p : layout.pages) {
        std::string dict =
            "<< /Type /Page /MediaBox [0 0 " + number(p.width) + " " + number(p.height) + "] /Resources << >>";
        // Rotation and crop box are written just when set, so a default page lacks both keys.
        if (p.rotate != 0) dict += " /Rotate " + std::to_string(p.rotate);
        if (!p.crop_box.empty()) dict += " /CropBox " + p.crop_box;
        dict += " >>";
        auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse(dict));
        // A stream has to be an object of its own, so it cannot be part of the parsed text and is
        // added afterwards.
        page.replaceKey("/Contents", pdf.newStream(p.content));
        if (!p.annotation_appearance.empty()) {
            // The box of the appearance equals the annotation's rectangle, so its content is drawn
            // without scaling or shifting.
            auto appearance = pdf.newStream(p.annotation_appearance);
            appearance.getDict().replaceKey(
                "/BBox", QPDFObjectHandle::parse("[0 0 " + number(p.width) + " " + number(p.height) + "]"));
            appearance.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
            auto annotation = pdf.makeIndirectObject(
                QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /FT /Btn /T (knopf) /F 4 /Rect [0 0 " +
                                        number(p.width) + " " + number(p.height) + "] >>"));
            auto ap = QPDFObjectHandle::newDictionary();
            ap.replaceKey("/N", appearance);
            annotation.replaceKey("/AP", ap);
            page.replaceKey("/Annots", QPDFObjectHandle::newArray({annotation}));
            auto form = QPDFObjectHandle::newDictionary();
            // The page and the form list the same indirect object, as a widget is both an
            // annotation and a field.
            form.replaceKey("/Fields", QPDFObjectHandle::newArray({annotation}));
            pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(form));
        }
        pages.addPage(page, false);
    }
    kolvaro::test::embed_files(pdf, layout.files);
    kolvaro::test::WriteOptions options;
    // With `encrypt` an empty password is passed on as well, which differs from passing none.
    if (layout.encrypt || !layout.user_password.empty()) options.user_password = layout.user_password;
    return kolvaro::test::pdf_bytes(pdf, options);
}

std::string pdf_with_pages(std::vector<PageLayout> pages) {
    PdfLayout layout;
    layout.pages = std::move(pages);
    return make_pdf(layout);
}

std::string pdf_with_files(kolvaro::test::Files files) {
    PdfLayout layout;
    layout.files = std::move(files);
    return make_pdf(layout);
}

// Needs a non-empty password: with an empty one `encrypt` stays false and no password is set.
std::string locked_pdf(std::string user_password) {
    PdfLayout layout;
    layout.user_password = std::move(user_password);
    return make_pdf(layout);
}

}  // namespace kolvaro::pdf_preview::test
