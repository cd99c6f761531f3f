#include "reader/pdf_attachments.hpp"

#include <gtest/gtest.h>

#include "pdf_builder.hpp"
#include "reader/errors.hpp"
#include "reader/invoice_document.hpp"
#include "test_support.hpp"

namespace kolvaro::reader {
namespace {

namespace fs = std::filesystem;
using test::PdfBuilder;
using test::TempDir;

// Copies names and contents into plain pairs. Calling bytes() may go back to the PDF, so the file
// must still be there.
std::vector<std::pair<std::string, std::string>> listed(const std::filesystem::path& pdf) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& f : read_pdf_attachments(pdf)) out.emplace_back(f.name, *f.bytes());
    return out;
}

// Gives "(read)" when nothing was thrown, so an unexpected success shows up as a plain text
// mismatch. Exceptions of other types pass through and fail the test.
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
    auto first =
        b.leaf({{PdfBuilder::key("zeta.xml"), b.filespec("Z")}, {PdfBuilder::key("alpha.pdf"), b.filespec("A")}});
    auto second = b.leaf({{PdfBuilder::key("mid.txt"), b.filespec("M")},
                          {PdfBuilder::key("alpha.pdf"), b.filespec("A2")}});  // equal names stay
    // Puts the second leaf one level deeper than the first, so the order has to come from a
    // depth-first walk.
    auto inner = b.kids({second});
    auto root = b.kids({first, inner});
    // A cycle back to the root must not loop.
    root.getKey("/Kids").appendItem(root);
    b.set_tree(root);
    const auto files = listed(b.write(dir.path() / "tree.pdf"));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"zeta.xml", "Z"}, {"alpha.pdf", "A"}, {"mid.txt", "M"}, {"alpha.pdf", "A2"}};
    // Exactly four entries: the cycle adds none, and the two entries named alpha.pdf both stay.
    EXPECT_EQ(files, expected);
}

// The key names the file. If it is empty or no string, the file specification's first name is
// used, then its second, and at last the fixed "eingebettete-datei". The entry without a stream is
// left out, so six entries give five files.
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
    const std::vector<std::pair<std::string, std::string>> expected = {{"Rechnung-\u00e4\u20ac.xml", "1"},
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
    // Shows that the content really is stored compressed; otherwise the comparison below would
    // prove nothing about decoding.
    EXPECT_LT(std::filesystem::file_size(path), big.size());
    EXPECT_EQ(listed(path).at(0).second, big);
}

// One attachment that cannot be decoded makes the whole call throw, even though good.xml comes
// before it, so the caller never takes a partial list for a complete one.
TEST(PdfAttachments, UnreadableContentFailsTheWholeList) {
    TempDir dir;
    PdfBuilder b;
    b.set_tree(b.leaf({{PdfBuilder::key("good.xml"), b.filespec("<r/>")},
                       {PdfBuilder::key("bad.xml"), b.spec_with_broken_stream("bad.xml")}}));
    const auto message = error_of(b.write(dir.path() / "broken-stream.pdf"));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The detail after it is left open.
    EXPECT_EQ(message.rfind("Die eingebetteten PDF-Dateien konnten nicht ausgelesen werden: ", 0), 0u) << message;
}

// The dialog gets a German sentence; the reader's own English text travels as the nested cause,
// which the crash log writes out.
TEST(PdfAttachments, FilesThatAreNoPdf) {
    TempDir dir;
    const auto path = dir.file("junk.pdf", "%PDF-1.4\nnothing useful");
    EXPECT_EQ(error_of(path), "Die PDF-Datei konnte nicht geöffnet werden: Die Dateistruktur ist beschädigt.");
    try {
        // Read a second time because error_of keeps only the text and drops the exception with its
        // nested cause.
        read_pdf_attachments(path);
    } catch (const InvoiceReadError& error) {
        try {
            // Does nothing if no cause is nested, and then the next line reports the failure.
            std::rethrow_if_nested(error);
            ADD_FAILURE() << "no nested cause";
        } catch (const std::exception& cause) {
            EXPECT_NE(std::string(cause.what()).find("junk.pdf"), std::string::npos) << cause.what();
        }
    }
}

// Inflating is counted as it happens and stops at the bound, whose size the message names; the
// file is listed as too large and the invoice XML beside it is still read.
TEST(PdfAttachments, ABombIsListedAsTooLargeBesideTheInvoice) {
    TempDir dir;
    PdfBuilder b;
    b.set_tree(b.leaf({{PdfBuilder::key("factur-x.xml"), b.filespec(test::cii())},
                       {PdfBuilder::key("bombe.bin"), b.spec_with_zeros("bombe.bin", MAX_EMBEDDED_FILE_BYTES + 1)}}));
    const auto path = b.write(dir.path() / "bombe.pdf");
    EXPECT_LT(std::filesystem::file_size(path), 5'000'000u);  // a hundredth of what it inflates to
    const auto document = load_invoice(path);
    ASSERT_TRUE(document.has_xml());
    EXPECT_EQ(document.xml_name, "factur-x.xml");
    ASSERT_EQ(document.attachments.size(), 2u);
    const EmbeddedFile& bomb = document.attachments[1];
    const std::string reason = "„bombe.bin“ ist entpackt größer als 500 MB und wird nicht geöffnet.";
    EXPECT_EQ(bomb.unreadable, reason);
    EXPECT_LE(bomb.size, MAX_EMBEDDED_FILE_BYTES);
    EXPECT_EQ(bomb.held, nullptr);
    EXPECT_EQ(bomb.stored, nullptr);
    try {
        bomb.read([](std::string_view) {});
        ADD_FAILURE() << "read";
    } catch (const InvoiceReadError& error) {
        EXPECT_EQ(std::string(error.what()), reason);
    }
    EXPECT_TRUE(document.attachments[0].unreadable.empty());
}

TEST(PdfAttachments, BoundsOfOneFileAndOfAllAreInclusive) {
    TempDir dir;
    constexpr std::uint64_t MiB = 1'048'576;
    PdfBuilder b;
    b.set_tree(b.leaf({{PdfBuilder::key("a.bin"), b.spec_with_zeros("a.bin", 2 * MiB)},
                       {PdfBuilder::key("b.bin"), b.spec_with_zeros("b.bin", 2 * MiB)}}));
    const auto path = b.write(dir.path() / "zwei.pdf");
    // What is not read, file by file.
    const auto reasons = [&](EmbeddedLimits limits) {
        std::string text;
        for (const auto& file : read_pdf_attachments(path, limits)) {
            text += file.unreadable.empty() ? "(read)" : file.unreadable;
            text += "\n";
        }
        return text;
    };
    EXPECT_EQ(reasons({2 * MiB, 4 * MiB}), "(read)\n(read)\n");
    EXPECT_EQ(reasons({2 * MiB - 1, 4 * MiB}),
              "„a.bin“ ist entpackt größer als 1 MB und wird nicht geöffnet.\n"
              "„b.bin“ ist entpackt größer als 1 MB und wird nicht geöffnet.\n");
    EXPECT_EQ(
        reasons({2 * MiB, 4 * MiB - 1}),
        "(read)\n„b.bin“ wird nicht geöffnet: Die eingebetteten Dateien sind entpackt zusammen größer als 3 MB.\n");
}

// Data after the end marker (here 3 KB of it) keeps qpdf from finding the cross-reference table;
// its repair must not cost the invoice. The file is read as it ends at the marker and said to be
// damaged.
class DamagedTail : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedTail, StillGivesTheEmbeddedFiles) {
    TempDir dir;
    fs::path original;
    if (std::string(GetParam()) == "Built") {
        PdfBuilder b;
        b.set_files({{"factur-x.xml", test::cii()}, {"beleg.txt", std::string(5'000, 'b')}, {"foto.bin", "JFIF"}});
        original = b.write(dir.path() / "built.pdf");
    } else {
        original = fs::path(KOLVARO_CORPUS_DIR) /
                   "zugferd-corpus/ZUGFeRDv2/correct/symtrax/Beispiele/EN16931/"
                   "zugferd_2p1_EN16931_Reisekostenabrechnung.pdf";
        if (!fs::exists(original)) GTEST_SKIP() << "kein Korpus";
    }
    const auto sound = load_invoice(original);
    ASSERT_TRUE(sound.has_xml());
    EXPECT_FALSE(sound.pdf_damaged);
    std::string bytes = kolvaro::test::read_bytes(original);
    bytes += "\n" + std::string(3'000, 'x');
    const auto damaged_path = dir.file("damaged.pdf", bytes);

    const auto damaged = load_invoice(damaged_path);
    EXPECT_TRUE(damaged.pdf_damaged);
    ASSERT_TRUE(damaged.has_xml());
    EXPECT_EQ(damaged.xml_name, sound.xml_name);
    EXPECT_EQ(damaged.xml_bytes.whole(), sound.xml_bytes.whole());
    ASSERT_EQ(damaged.attachments.size(), sound.attachments.size());
    for (std::size_t i = 0; i < sound.attachments.size(); ++i) {
        EXPECT_EQ(damaged.attachments[i].name, sound.attachments[i].name);
        // Also what is read again later, from the file as it was cut.
        EXPECT_EQ(*damaged.attachments[i].bytes(), *sound.attachments[i].bytes());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedTail, ::testing::Values("Built", "Corpus"));

// Only what may be the invoice XML stays in memory; the rest is read from the PDF when needed,
// and a PDF that changed meanwhile is noticed instead of giving other bytes.
TEST(PdfAttachments, OnlyPossibleXmlIsHeldTheRestIsReadAgain) {
    TempDir dir;
    const std::string scan = "%PDF-1.7\n" + std::string(300'000, 's');
    PdfBuilder b;
    b.set_files({{"rechnung.xml", "<r/>"},
                 {"daten.bin", "  \r\n<Invoice/>"},
                 {"scan.pdf", scan},
                 {"notiz.txt", std::string(2'000, ' ') + "text"}});
    const auto path = b.write(dir.path() / "anlagen.pdf");
    const auto files = read_pdf_attachments(path);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_TRUE(files[0].held);
    // Held despite its .bin name, because the first character after the blanks and line break is
    // an angle bracket. The text file also starts with blanks but goes on with plain text, so it
    // is not held.
    EXPECT_TRUE(files[1].held);
    EXPECT_FALSE(files[2].held);
    EXPECT_FALSE(files[3].held);
    EXPECT_EQ(files[2].size, scan.size());
    // The first bytes are kept even for a file that is not held, so it can be looked at without
    // opening the PDF again.
    EXPECT_EQ(files[2].head, scan.substr(0, EMBEDDED_HEAD_BYTES));
    EXPECT_EQ(*files[2].bytes(), scan);
    std::string pieces;
    // Content may arrive in several pieces, so they are joined before comparing.
    files[3].read([&](std::string_view piece) { pieces += piece; });
    EXPECT_EQ(pieces, std::string(2'000, ' ') + "text");

    PdfBuilder other;
    // The new PDF still has a scan.pdf in third place, so neither name nor position gives the
    // change away.
    other.set_files({{"rechnung.xml", "<r/>"}, {"daten.bin", "x"}, {"scan.pdf", "%PDF-1.7 kürzer"}});
    other.write(path);
    try {
        // This file was not held, so the call has to go back to the overwritten PDF.
        files[2].bytes();
        ADD_FAILURE() << "read a changed file";
    } catch (const InvoiceReadError& e) {
        EXPECT_STREQ(e.what(), "Die PDF-Datei wurde seit dem Öffnen verändert. Bitte öffnen Sie sie erneut.");
    }
}

// The file holds only zeros and is no PDF at all. Getting the size message and not the one about a
// damaged structure shows that the size is tested first.
TEST(PdfAttachments, SizeIsTestedBeforeOpening) {
    TempDir dir;
    const auto path = dir.file("huge.pdf", "");
    std::filesystem::resize_file(path, MAX_PDF_BYTES + 1);  // sparse: costs no disk
    EXPECT_EQ(error_of(path), "Die PDF-Datei ist größer als 500 MB und wird nicht geöffnet.");
}

// A missing file is not reported as InvoiceReadError, so callers have to handle both types.
TEST(PdfAttachments, MissingFileIsAnOperatingSystemError) {
    TempDir dir;
    EXPECT_THROW(read_pdf_attachments(dir.path() / "absent.pdf"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace kolvaro::reader
