#include "pdf_preview/preview_sources.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pdf_fixtures.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::pdf_preview {
namespace {

using test::make_pdf;
using test::PdfLayout;

struct NameCase {
    std::string name;
    std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.name) << " -> " << testing::PrintToString(c.expected);
}

class DisplayFilename : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayFilename, TakesTheLastComponent) {
    EXPECT_EQ(display_filename(GetParam().name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, DisplayFilename,
                         ::testing::Values(NameCase{"", "anlage.pdf"}, NameCase{"/", "anlage.pdf"},
                                           NameCase{"\\", "anlage.pdf"}, NameCase{"\\/\\//", "anlage.pdf"},
                                           NameCase{"rechnung.pdf", "rechnung.pdf"},
                                           NameCase{"C:\\Belege\\2024\\Lieferschein.PDF", "Lieferschein.PDF"},
                                           NameCase{"a/b\\c.xml", "c.xml"}, NameCase{"ordner/unter/", "unter"},
                                           NameCase{"ordner\\\\", "ordner"}, NameCase{"Größe ÄÖÜ.pdf", "Größe ÄÖÜ.pdf"},
                                           NameCase{" leer .pdf", " leer .pdf"}));

struct MarkerCase {
    std::string data;
    bool expected;
};

void PrintTo(const MarkerCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.data.substr(0, 24)) << (c.expected ? " is a PDF" : " is no PDF");
}

class LooksLikePdf : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(LooksLikePdf, FindsTheMarkerWithinTheWindow) {
    EXPECT_EQ(looks_like_pdf(GetParam().data), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, LooksLikePdf,
    ::testing::Values(MarkerCase{"%PDF-1.7\n", true}, MarkerCase{"%PDF-", true},
                      MarkerCase{std::string(1019, ' ') + "%PDF-", true},
                      MarkerCase{std::string(1020, ' ') + "%PDF-", false}, MarkerCase{" \t\n\v\f\r%PDF-1.4", true},
                      MarkerCase{"", false}, MarkerCase{"%PDF", false}, MarkerCase{"%PDF 1.4", false},
                      MarkerCase{"\xEF\xBB\xBF%PDF-1.4", false}, MarkerCase{std::string("\0%PDF-1.4", 9), false},
                      MarkerCase{"<?xml version=\"1.0\"?>", false}, MarkerCase{"%pdf-1.4", false}));

struct KindCase {
    std::string name;
    std::string xml_name;
    std::string expected;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.name) << " / " << testing::PrintToString(c.xml_name) << " -> "
        << testing::PrintToString(c.expected);
}

class AttachmentKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(AttachmentKind, FollowsTheNameRule) {
    EXPECT_EQ(attachment_kind(GetParam().name, GetParam().xml_name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, AttachmentKind,
                         ::testing::Values(KindCase{"factur-x.xml", "factur-x.xml", "Rechnungs-XML"},
                                           KindCase{"rechnung.txt", "rechnung.txt", "Rechnungs-XML"},
                                           KindCase{"other.xml", "factur-x.xml", "XML"},
                                           KindCase{"factur-x.xml", "", "XML"}, KindCase{"Beleg.pdf", "", "PDF"},
                                           KindCase{"archiv.tar.gz", "", "GZ"},
                                           KindCase{"C:\\Ablage\\liste.Csv", "", "CSV"},
                                           KindCase{"LIESMICH", "", "Datei"}, KindCase{".profile", "", "Datei"},
                                           KindCase{"punkt.", "", "Datei"}, KindCase{"ordner.d/", "", "D"},
                                           KindCase{"strasse.straße", "", "STRASSE"}, KindCase{"", "", "PDF"},
                                           KindCase{"\\", "", "PDF"}));

std::shared_ptr<reader::InvoiceDocument> document_at(const std::string& path) {
    auto document = std::make_shared<reader::InvoiceDocument>();
    document->source_path = path;
    return document;
}

TEST(PreviewSources, InvoiceFileFirstThenEmbeddedPdfsInOrder) {
    const std::string pdf = make_pdf({});
    auto document = document_at("/ablage/Rechnung 42.pdf");
    document->attachments = {
        {"factur-x.xml", "<?xml version=\"1.0\"?><r/>"},  // 0: not named like a PDF
        {"notiz.pdf", "<?xml version=\"1.0\"?><r/>"},     // 1: named like one, is XML
        {"scan.bin", pdf},                                // 2: a PDF under another name
        {"Belege\\Lieferschein.PDF", pdf},                // 3: a source
        {"anhang.pdf", "\r\n" + pdf},                     // 4: a source
    };
    const auto sources = preview_sources(document);
    ASSERT_EQ(sources.size(), 3u);

    EXPECT_EQ(sources[0].label, "Rechnung: Rechnung 42.pdf");
    EXPECT_EQ(sources[0].path, std::filesystem::path("/ablage/Rechnung 42.pdf"));
    EXPECT_EQ(sources[0].attachment, nullptr);
    EXPECT_FALSE(sources[0].attachment_index);

    EXPECT_EQ(sources[1].label, "Anlage: Lieferschein.PDF");
    EXPECT_EQ(sources[1].attachment_index, 3u);
    EXPECT_FALSE(sources[1].path);
    EXPECT_EQ(sources[2].label, "Anlage: anhang.pdf");
    EXPECT_EQ(sources[2].attachment_index, 4u);
    // The very files of the document, not copies.
    EXPECT_EQ(sources[1].attachment.get(), &document->attachments[3]);
    EXPECT_EQ(sources[2].attachment.get(), &document->attachments[4]);
}

TEST(PreviewSources, OnlyTheThirdOfThreeIsAPdf) {
    auto document = document_at("/ablage/rechnung.xml");
    document->attachments = {{"a.xml", "<a/>"}, {"b.txt", "text"}, {"c.pdf", make_pdf({})}};
    const auto sources = preview_sources(document);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].label, "Anlage: c.pdf");
    EXPECT_EQ(sources[0].attachment_index, 2u);

    document->source_path = "/ablage/rechnung.Pdf";
    const auto with_invoice = preview_sources(document);
    ASSERT_EQ(with_invoice.size(), 2u);
    EXPECT_EQ(with_invoice[0].label, "Rechnung: rechnung.Pdf");
    EXPECT_EQ(with_invoice[1].attachment_index, 2u);
}

TEST(PreviewSources, TheInvoiceFileCountsByItsSuffixAlone) {
    struct Case {
        std::string path;
        std::size_t sources;
    };
    for (const Case& c : {Case{"/a/rechnung.xml", 0}, Case{"/a/rechnung.PDF", 1}, Case{"/a/rechnung.xpdf", 0},
                          Case{"/a/.pdf", 0}, Case{"/a/rechnung.pdf.xml", 0}, Case{"/a/rechnung", 0}}) {
        SCOPED_TRACE(c.path);
        // The file does not exist: its content is never looked at here.
        EXPECT_EQ(preview_sources(document_at(c.path)).size(), c.sources);
    }
    EXPECT_TRUE(preview_sources(nullptr).empty());
}

TEST(PreviewSources, SourcesKeepTheDocumentAlive) {
    auto document = document_at("/a/rechnung.xml");
    document->attachments = {{"beleg.pdf", make_pdf({})}};
    const std::string expected = *document->attachments[0].bytes();
    std::weak_ptr<reader::InvoiceDocument> watch = document;
    auto sources = preview_sources(document);
    document.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(*sources[0].attachment->bytes(), expected);
    sources.clear();
    EXPECT_TRUE(watch.expired());
}

TEST(PreviewSources, FromALoadedPdfWithAnEmbeddedPdf) {
    test::TempDir dir;
    const std::string inner = make_pdf({});
    const auto path =
        dir.file("Rechnung.pdf", test::pdf_with_files({{"lieferschein.pdf", inner}, {"readme.txt", "hi"}}));
    const auto document = std::make_shared<const reader::InvoiceDocument>(reader::load_invoice(path));
    const auto sources = preview_sources(document);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].label, "Rechnung: Rechnung.pdf");
    EXPECT_EQ(sources[1].label, "Anlage: lieferschein.pdf");
    ASSERT_TRUE(sources[1].attachment);
    // Read from the PDF when asked for, not held with the document.
    EXPECT_FALSE(sources[1].attachment->held);
    EXPECT_EQ(*sources[1].attachment->bytes(), inner);
}

reader::XmlAttachment inside(std::string name, std::string mime, std::optional<std::string> bytes) {
    reader::XmlAttachment a;
    a.name = std::move(name);
    a.mime = std::move(mime);
    if (bytes) {
        a.data = std::make_shared<const std::string>(std::move(*bytes));
    } else {
        a.error = "kaputt";
    }
    return a;
}

TEST(PreviewSources, PdfsInsideTheXmlComeLastNamedOrTypedAsPdf) {
    const std::string pdf = make_pdf({});
    auto document = document_at("/ablage/rechnung.pdf");
    document->attachments = {{"beleg.pdf", pdf}};
    document->xml_attachments.files = {
        inside("Lieferschein.pdf", "application/pdf", pdf),    // 0: a source
        inside("Doc2", "Application/PDF", pdf),                // 1: typed as one: a source
        inside("scan.PDF", "", pdf),                           // 2: named as one: a source
        inside("foto.png", "image/png", pdf),                  // 3: neither
        inside("EHF.pdf", "application/pdf", "JVBERi0xLjUN"),  // 4: does not look like a PDF
        inside("weg.pdf", "application/pdf", std::nullopt),    // 5: did not decode
    };
    const auto sources = preview_sources(document);
    ASSERT_EQ(sources.size(), 5u);
    EXPECT_EQ(sources[1].label, "Anlage: beleg.pdf");
    EXPECT_EQ(sources[1].attachment_index, 0u);
    EXPECT_FALSE(sources[1].xml_attachment_index);
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"XML-Anlage: Lieferschein.pdf", 0}, {"XML-Anlage: Doc2", 1}, {"XML-Anlage: scan.PDF", 2}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PdfPreviewSource& source = sources[2 + i];
        EXPECT_EQ(source.label, expected[i].first);
        EXPECT_EQ(source.xml_attachment_index, expected[i].second);
        EXPECT_FALSE(source.attachment_index);
        EXPECT_FALSE(source.path);
        // The decoded bytes themselves, shared.
        EXPECT_EQ(source.data, document->xml_attachments.files[expected[i].second].data);
    }
}

TEST(PreviewSources, AStandaloneXmlInvoiceHasNone) {
    const auto document =
        std::make_shared<const reader::InvoiceDocument>(reader::load_invoice(test::EXAMPLES_DIR / "rechnung-cii.xml"));
    EXPECT_TRUE(preview_sources(document).empty());
}

}  // namespace
}  // namespace kolvaro::pdf_preview
