// The reader's own PDF input against qpdf's file source: the same answers for the same calls,
// and a read limit that stops the repair scan of a file made of comment lines.
#include "reader/pdf_input.hpp"

#include <qpdf/FileInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pdf_builder.hpp"
#include "test_support.hpp"

namespace kolvaro::reader {
namespace {

using test::PdfBuilder;
using test::TempDir;

// Every call the tokenizer and the repair scan make, each answer compared; the file is larger
// than the source's window and has CR, LF and CRLF line ends, runs of them and a last line
// without one.
TEST(PdfInput, AnswersAsQpdfsFileSource) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; bytes.size() < 700'000; ++i)
        bytes += "Zeile " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r\r\n\n");
    bytes += "ohne Ende";
    const auto path = kolvaro::test::write_bytes(dir.path() / "zeilen.pdf", bytes);

    FileInputSource theirs(path.string().c_str());
    const auto ours = open_pdf_input(path, nullptr);
    const auto same_read = [&](std::size_t length) {
        std::string a(length, '\0');
        std::string b(length, '\0');
        const auto got_a = theirs.read(a.data(), length);
        const auto got_b = ours->read(b.data(), length);
        EXPECT_EQ(got_b, got_a);
        EXPECT_EQ(b.substr(0, got_b), a.substr(0, got_a));
        EXPECT_EQ(ours->getLastOffset(), theirs.getLastOffset());
        EXPECT_EQ(ours->tell(), theirs.tell());
    };
    struct Seek {
        qpdf_offset_t offset;
        int whence;
    };
    for (const Seek& s : {Seek{0, SEEK_SET}, Seek{262'140, SEEK_SET}, Seek{-5, SEEK_CUR}, Seek{-1000, SEEK_END},
                          Seek{12, SEEK_SET}, Seek{-9, SEEK_END}, Seek{0, SEEK_END}}) {
        theirs.seek(s.offset, s.whence);
        ours->seek(s.offset, s.whence);
        ASSERT_EQ(ours->tell(), theirs.tell()) << s.offset;
        same_read(1);
        same_read(128);
        same_read(300'000);  // across the window's end
        theirs.seek(s.offset, s.whence);
        ours->seek(s.offset, s.whence);
        for (int line = 0; line < 4; ++line) {
            EXPECT_EQ(ours->findAndSkipNextEOL(), theirs.findAndSkipNextEOL()) << s.offset << " " << line;
            EXPECT_EQ(ours->tell(), theirs.tell());
        }
        char last = 0;
        if (theirs.read(&last, 1) == 1) {
            ASSERT_EQ(ours->read(&last, 1), 1u);
            theirs.unreadCh(last);  // only ever the character just read
            ours->unreadCh(last);
        }
        same_read(2);
    }
    ours->rewind();
    theirs.rewind();
    same_read(10);
    EXPECT_THROW(ours->seek(-1, SEEK_SET), std::runtime_error);
}

void open_with_limit(const std::filesystem::path& path, std::uint64_t limit) {
    QPDF pdf;
    auto logger = QPDFLogger::create();
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    pdf.setLogger(logger);
    pdf.setSuppressWarnings(true);
    pdf.processInputSource(open_pdf_input(path, nullptr, limit));
}

// The repair scan reads the rest of the file again for every line of comments; a sound file and
// the same file repaired stay far below the limit.
TEST(PdfInput, ALimitEndsTheRepairScanOfCommentLines) {
    TempDir dir;
    const auto sound = PdfBuilder().write(dir.path() / "gut.pdf");
    std::string bytes = kolvaro::test::read_bytes(sound);
    const auto cut = bytes.rfind("startxref");
    std::string broken = bytes.substr(0, cut) + "startxref\n99999\n%%EOF\n";
    std::string commented = bytes;
    for (int i = 0; i < 400; ++i) commented += "% " + std::string(1000, 'x') + "\n";
    commented += "startxref\n" + std::to_string(bytes.size() + 100'000) + "\n%%EOF\n";
    const std::uint64_t limit = 16 * commented.size();
    EXPECT_NO_THROW(open_with_limit(sound, limit));
    EXPECT_NO_THROW(open_with_limit(kolvaro::test::write_bytes(dir.path() / "repariert.pdf", broken), limit));
    EXPECT_THROW(open_with_limit(kolvaro::test::write_bytes(dir.path() / "kommentare.pdf", commented), limit),
                 PdfReadLimitExceeded);
}

}  // namespace
}  // namespace kolvaro::reader
