// Real PDFs that we did not write: each yields its preview sources, and each source either
// renders or fails with one of the preview's messages. Skips when the corpus is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf_fixtures.hpp"
#include "pdf_preview/errors.hpp"
#include "pdf_preview/pdf_renderer.hpp"
#include "pdf_preview/preview_sources.hpp"
#include "reader/errors.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::pdf_preview {
namespace {

namespace fs = std::filesystem;

// Without the directory the list is empty, which the test takes as a reason to skip. The error
// code keeps the check itself from throwing.
std::vector<fs::path> corpus_pdfs() {
    std::vector<fs::path> found;
    std::error_code ec;
    if (!fs::is_directory(test::CORPUS_DIR, ec)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(test::CORPUS_DIR, ec)) {
        std::string ext = entry.path().extension().string();
        // Lets ".PDF" count as well. The characters go through unsigned char because std::tolower
        // is undefined for negative values.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && ext == ".pdf") found.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes runs comparable.
    std::sort(found.begin(), found.end());
    return found;
}

// The first two messages end in a varying reason, so just their beginning is fixed. The third
// stands alone and must match completely.
bool is_preview_message(std::string_view message) {
    return message.starts_with("Die PDF-Vorschau konnte nicht geöffnet werden: ") ||
           message.starts_with("Die PDF-Seite konnte nicht dargestellt werden: ") ||
           message == "Die PDF enthält keine anzeigbare Seite.";
}

TEST(Corpus, EveryPdfPreviewsOrFailsWithAPreviewMessage) {
    const auto pdfs = corpus_pdfs();
    if (pdfs.empty()) GTEST_SKIP() << "no corpus at " << test::CORPUS_DIR;
    // Counts successes, since a run in which each source failed with a proper message would
    // otherwise pass.
    int rendered = 0;
    for (const fs::path& path : pdfs) {
        SCOPED_TRACE(path.string());
        std::shared_ptr<const reader::InvoiceDocument> document;
        try {
            document = std::make_shared<const reader::InvoiceDocument>(reader::load_invoice(path));
        } catch (const reader::InvoiceReadError&) {
            // The window never gets as far as the preview; the file alone still has to behave.
            auto bare = std::make_shared<reader::InvoiceDocument>();
            bare->source_path = fs::absolute(path);
            document = bare;
        }
        // A file that is no readable invoice arrives here with nothing but its path set.
        const auto sources = preview_sources(document);
        ASSERT_FALSE(sources.empty());
        // The first source is the file itself, opened from disk. The assertion before it keeps
        // front() from being called on an empty list.
        EXPECT_TRUE(sources.front().path);
        for (const PdfPreviewSource& source : sources) {
            SCOPED_TRACE(source.label);
            try {
                PdfRenderer renderer(source);
                ASSERT_GE(renderer.page_count(), 1);
                const PageSize size = renderer.page_size(0);
                // Fits the page to 400 pixels in width; an A4 page of 595 × 842 points gets about
                // 0.672 and becomes 400 × 566. The lower bound of 1 avoids a division by zero.
                const double scale = 400.0 / std::max(1.0, size.width);
                const PageImage image = renderer.render_page(0, scale);
                EXPECT_EQ(image.width, pixel_extent(size.width, scale));
                EXPECT_EQ(image.height, pixel_extent(size.height, scale));
                ++rendered;
            } catch (const PdfPreviewError& error) {
                // Just this exception type is accepted; any other leaves the loop and fails the
                // test.
                EXPECT_TRUE(is_preview_message(error.what())) << error.what();
            }
        }
    }
    EXPECT_GT(rendered, 0);
}

}  // namespace
}  // namespace kolvaro::pdf_preview
