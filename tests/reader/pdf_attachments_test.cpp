#include "reader/pdf_attachments.hpp"

#include <gtest/gtest.h>

#include "pdf_builder.hpp"
#include "reader/errors.hpp"
#include "test_support.hpp"

namespace kolvaro::reader {
namespace {

using test::PdfBuilder;
using test::TempDir;

std::vector<std::pair<std::string, std::string>> listed(const std::filesystem::path& pdf) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& f : read_pdf_attachments(pdf)) out.emplace_back(f.name, f.data);
    return out;
}

std::string error_of(const std::filesystem::path& pdf) {
    try {
        read_pdf_attachments(pdf);
    } catch (const InvoiceReadError& e) {
        return e.what();
    }
    return "(read)";
}

TEST(PdfAttachments, NoNameTreeGivesAnEmptyList) {
    TempDir dir;
    EXPECT_TRUE(read_pdf_attachments(PdfBuilder().write(dir.path() / "plain.pdf")).empty());
}

// Real files carry unsorted name lists; the reader must keep the stored order and find every
// entry, which a lookup by key (binary search) would not.
TEST(PdfAttachments, TreeOrderAcrossKidsAndUnsortedLeaves) {
    TempDir dir;
    PdfBuilder b;
    auto first = b.leaf({{PdfBuilder::key("zeta.xml"), b.filespec("Z")},
                         {PdfBuilder::key("alpha.pdf"), b.filespec("A")}});
    auto second = b.leaf({{PdfBuilder::key("mid.txt"), b.filespec("M")},
                          {PdfBuilder::key("alpha.pdf"), b.filespec("A2")}});  // equal names stay
    auto inner = b.kids({second});
    auto root = b.kids({first, inner});
    // A cycle back to the root must not loop.
    root.getKey("/Kids").appendItem(root);
    b.set_tree(root);
    const auto files = listed(b.write(dir.path() / "tree.pdf"));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"zeta.xml", "Z"}, {"alpha.pdf", "A"}, {"mid.txt", "M"}, {"alpha.pdf", "A2"}};
    EXPECT_EQ(files, expected);
}

TEST(PdfAttachments, NamesFromKeyThenFileSpecThenFallback) {
    TempDir dir;
    PdfBuilder b;
    b.set_tree(b.leaf({
        {PdfBuilder::key("Rechnung-\u00e4\u20ac.xml"), b.filespec("1", "uf.xml", "f.xml")},
        {PdfBuilder::key(""), b.filespec("2", "from-uf.xml", "from-f.xml")},
        {PdfBuilder::key(""), b.filespec("3", "", "from-f.xml")},
        {PdfBuilder::key(""), b.filespec("4")},
        {PdfBuilder::key("no-stream.xml"), b.spec_without_stream("no-stream.xml")},
        {QPDFObjectHandle::newInteger(7), b.filespec("5", "not-a-string-key.xml")},
    }));
    const auto files = listed(b.write(dir.path() / "names.pdf"));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Rechnung-\u00e4\u20ac.xml", "1"},
        {"from-uf.xml", "2"},
        {"from-f.xml", "3"},
        {"eingebettete-datei", "4"},
        {"not-a-string-key.xml", "5"}};
    EXPECT_EQ(files, expected);
}

TEST(PdfAttachments, CompressedContentIsDecoded) {
    TempDir dir;
    const std::string big(100'000, 'q');
    PdfBuilder b;
    b.set_files({{"big.txt", big}});
    const auto path = b.write(dir.path() / "compressed.pdf");  // the writer deflates streams
    EXPECT_LT(std::filesystem::file_size(path), big.size());
    EXPECT_EQ(listed(path).at(0).second, big);
}

TEST(PdfAttachments, UnreadableContentFailsTheWholeList) {
    TempDir dir;
    PdfBuilder b;
    b.set_tree(b.leaf({{PdfBuilder::key("good.xml"), b.filespec("<r/>")},
                       {PdfBuilder::key("bad.xml"), b.spec_with_broken_stream("bad.xml")}}));
    const auto message = error_of(b.write(dir.path() / "broken-stream.pdf"));
    EXPECT_EQ(message.rfind("Die eingebetteten PDF-Dateien konnten nicht ausgelesen werden: ", 0), 0u)
        << message;
}

TEST(PdfAttachments, FilesThatAreNoPdf) {
    TempDir dir;
    const auto message = error_of(dir.file("junk.pdf", "%PDF-1.4\nnothing useful"));
    EXPECT_EQ(message.rfind("Die PDF-Datei konnte nicht geöffnet werden: ", 0), 0u) << message;
    EXPECT_GT(message.size(), std::string("Die PDF-Datei konnte nicht geöffnet werden: ").size());
}

TEST(PdfAttachments, SizeIsTestedBeforeOpening) {
    TempDir dir;
    const auto path = dir.file("huge.pdf", "");
    std::filesystem::resize_file(path, MAX_PDF_BYTES + 1);  // sparse: costs no disk
    EXPECT_EQ(error_of(path), "Die PDF-Datei ist größer als 500 MB und wird nicht geöffnet.");
}

TEST(PdfAttachments, MissingFileIsAnOperatingSystemError) {
    TempDir dir;
    EXPECT_THROW(read_pdf_attachments(dir.path() / "absent.pdf"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace kolvaro::reader
