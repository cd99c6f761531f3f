#include "pdf_preview/pdf_renderer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <ostream>
#include <string>

#include "pdf_fixtures.hpp"
#include "pdf_preview/errors.hpp"

namespace kolvaro::pdf_preview {
namespace {

using test::make_pdf;
using test::PageLayout;
using test::PdfLayout;

constexpr std::string_view OPEN_FAILED = "Die PDF-Vorschau konnte nicht geöffnet werden: ";
constexpr std::string_view RENDER_FAILED = "Die PDF-Seite konnte nicht dargestellt werden: ";

PdfPreviewSource from_bytes(std::string bytes) {
    PdfPreviewSource source;
    source.label = "Anlage: test.pdf";
    source.data = std::make_shared<const std::string>(std::move(bytes));
    source.attachment_index = 0;
    return source;
}

PdfPreviewSource from_path(const std::filesystem::path& path) {
    PdfPreviewSource source;
    source.label = "Rechnung: " + path.filename().string();
    source.path = path;
    return source;
}

std::uint32_t pixel(const PageImage& image, int x, int y) {
    std::uint32_t value = 0;
    std::memcpy(&value,
                image.pixels.data() + static_cast<std::size_t>(y) * image.stride + static_cast<std::size_t>(x) * 4, 4);
    return value;
}

// The message of the PdfPreviewError that `open` throws; fails the test on anything else.
template <typename F>
std::string preview_error(F&& open) {
    try {
        open();
    } catch (const PdfPreviewError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no PdfPreviewError";
    return {};
}

TEST(PdfRenderer, RendersAPageOnWhiteAtTheRequestedSize) {
    PdfRenderer renderer(from_bytes(make_pdf({})));  // 200 × 100 pt, blue 60 × 40 at (20, 20)
    ASSERT_EQ(renderer.page_count(), 1);
    const PageSize size = renderer.page_size(0);
    EXPECT_DOUBLE_EQ(size.width, 200.0);
    EXPECT_DOUBLE_EQ(size.height, 100.0);

    const PageImage image = renderer.render_page(0, 2.0);
    ASSERT_EQ(image.width, 400);
    ASSERT_EQ(image.height, 200);
    ASSERT_EQ(image.stride, 1600u);
    ASSERT_EQ(image.pixels.size(), image.stride * 200);
    constexpr std::uint32_t WHITE = 0xFFFFFFFFu, BLUE = 0xFF0000FFu;
    EXPECT_EQ(pixel(image, 0, 0), WHITE);
    EXPECT_EQ(pixel(image, 399, 199), WHITE);
    // PDF's origin is at the bottom left: the rectangle spans x 40–160, y 200−120 … 200−40 px.
    EXPECT_EQ(pixel(image, 100, 120), BLUE);
    EXPECT_EQ(pixel(image, 41, 159), BLUE);
    EXPECT_EQ(pixel(image, 100, 30), WHITE);
    EXPECT_EQ(pixel(image, 170, 120), WHITE);
}

TEST(PdfRenderer, AnnotationsAreDrawn) {
    PageLayout page;
    page.content = "";
    page.annotation_appearance = test::RED_SQUARE;
    PdfRenderer renderer(from_bytes(test::pdf_with_pages({page})));
    const PageImage image = renderer.render_page(0, 1.0);
    EXPECT_EQ(pixel(image, 50, 50), 0xFFFF0000u);  // inside the square, from the bottom left
    EXPECT_EQ(pixel(image, 150, 50), 0xFFFFFFFFu);
}

struct ExtentCase {
    double width, height, scale;
    int pixels_wide, pixels_high;
};

void PrintTo(const ExtentCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height << " pt at " << c.scale << " -> " << c.pixels_wide << " x " << c.pixels_high
        << " px";
}

class PixelSize : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(PixelSize, IsPointsTimesScaleRounded) {
    const ExtentCase& c = GetParam();
    EXPECT_EQ(pixel_extent(c.width, c.scale), c.pixels_wide);
    EXPECT_EQ(pixel_extent(c.height, c.scale), c.pixels_high);
    PageLayout page;
    page.width = c.width;
    page.height = c.height;
    PdfRenderer renderer(from_bytes(test::pdf_with_pages({page})));
    const PageImage image = renderer.render_page(0, c.scale);
    EXPECT_EQ(image.width, c.pixels_wide);
    EXPECT_EQ(image.height, c.pixels_high);
    EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(c.pixels_wide) * 4 * c.pixels_high);
}

INSTANTIATE_TEST_SUITE_P(Scales, PixelSize,
                         ::testing::Values(ExtentCase{595, 842, 1000.0 / 595, 1000, 1415},  // A4 fitted to 1000 px
                                           ExtentCase{595, 842, 1600.0 / 595, 1600, 2264},
                                           ExtentCase{612, 792, 0.35, 214, 277}, ExtentCase{400, 600, 2.0, 800, 1200},
                                           ExtentCase{10.25, 10.75, 2.0, 21, 22},  // halves round up
                                           ExtentCase{1, 1, 0.35, 1, 1},           // never below one pixel
                                           ExtentCase{100, 3, 5.0, 500, 15}));

struct RotationCase {
    int rotate;
    bool swapped;
};

void PrintTo(const RotationCase& c, std::ostream* os) {
    *os << "/Rotate " << c.rotate << (c.swapped ? ", width and height swapped" : "");
}

class Rotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(Rotation, QuarterTurnsSwapWidthAndHeight) {
    PageLayout page;
    page.width = 300;
    page.height = 120;
    page.rotate = GetParam().rotate;
    PdfRenderer renderer(from_bytes(test::pdf_with_pages({page})));
    const PageSize size = renderer.page_size(0);
    const PageImage image = renderer.render_page(0, 1.5);
    if (GetParam().swapped) {
        EXPECT_DOUBLE_EQ(size.width, 120.0);
        EXPECT_DOUBLE_EQ(size.height, 300.0);
        EXPECT_EQ(image.width, 180);
        EXPECT_EQ(image.height, 450);
    } else {
        EXPECT_DOUBLE_EQ(size.width, 300.0);
        EXPECT_DOUBLE_EQ(size.height, 120.0);
        EXPECT_EQ(image.width, 450);
        EXPECT_EQ(image.height, 180);
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, Rotation,
                         ::testing::Values(RotationCase{0, false}, RotationCase{90, true}, RotationCase{180, false},
                                           RotationCase{270, true}, RotationCase{-90, true}, RotationCase{450, true}));

TEST(PdfRenderer, ARotatedPageShowsItsContentTurned) {
    PageLayout page;  // 200 × 100, blue at x 20–80, y 20–60 from the bottom left
    page.rotate = 90;
    PdfRenderer renderer(from_bytes(test::pdf_with_pages({page})));
    const PageImage image = renderer.render_page(0, 1.0);
    ASSERT_EQ(image.width, 100);
    ASSERT_EQ(image.height, 200);
    // Turned clockwise, the bottom-left corner goes to the top left.
    EXPECT_EQ(pixel(image, 40, 50), 0xFF0000FFu);
    EXPECT_EQ(pixel(image, 40, 150), 0xFFFFFFFFu);
}

TEST(PdfRenderer, TheCropBoxIsThePage) {
    PageLayout page;
    page.width = 400;
    page.height = 400;
    page.crop_box = "[20 20 80 60]";
    page.content = "0 0 1 rg 0 0 400 400 re f";
    PdfRenderer renderer(from_bytes(test::pdf_with_pages({page})));
    const PageSize size = renderer.page_size(0);
    EXPECT_DOUBLE_EQ(size.width, 60.0);
    EXPECT_DOUBLE_EQ(size.height, 40.0);
    const PageImage image = renderer.render_page(0, 2.0);
    EXPECT_EQ(image.width, 120);
    EXPECT_EQ(image.height, 80);
    EXPECT_EQ(pixel(image, 119, 79), 0xFF0000FFu);
}

TEST(PdfRenderer, EveryPageCanBeAskedForInAnyOrder) {
    PdfLayout layout;
    layout.pages = {test::page_of_width(100), test::page_of_width(200), test::page_of_width(300)};
    PdfRenderer renderer(from_bytes(make_pdf(layout)));
    ASSERT_EQ(renderer.page_count(), 3);
    for (int page : {2, 0, 1, 2}) {
        EXPECT_DOUBLE_EQ(renderer.page_size(page).width, 100.0 * (page + 1));
        EXPECT_EQ(renderer.render_page(page, 1.0).width, 100 * (page + 1));
    }
    EXPECT_THROW(renderer.page_size(3), std::out_of_range);
    EXPECT_THROW(renderer.render_page(-1, 1.0), std::out_of_range);
}

TEST(PdfRenderer, OpensTheInvoiceFileFromItsPath) {
    test::TempDir dir;
    const auto path = dir.file("Rechnung.pdf", test::pdf_with_pages({PageLayout{}, PageLayout{}}));
    PdfRenderer renderer(from_path(path));
    EXPECT_EQ(renderer.page_count(), 2);
    EXPECT_EQ(renderer.render_page(1, 1.0).width, 200);
}

TEST(PdfRenderer, BytesInMemoryOutliveTheCallersShare) {
    auto bytes = std::make_shared<std::string>(make_pdf({}));
    std::weak_ptr<std::string> watch = bytes;
    const char* address = bytes->data();
    std::unique_ptr<PdfRenderer> renderer;
    {
        PdfPreviewSource source;
        source.data = bytes;
        renderer = std::make_unique<PdfRenderer>(source);
    }
    bytes.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(watch.lock()->data(), address);  // the same buffer, not a copy
    EXPECT_EQ(renderer->render_page(0, 1.0).width, 200);
    renderer->close();
    EXPECT_TRUE(watch.expired());
}

TEST(PdfRenderer, TheImageOwnsItsPixels) {
    PageImage image;
    {
        PdfRenderer renderer(from_bytes(make_pdf({})));
        image = renderer.render_page(0, 1.0);
    }
    EXPECT_EQ(pixel(image, 50, 50), 0xFF0000FFu);
}

TEST(PdfRenderer, CloseReleasesAndASecondCloseDoesNothing) {
    PdfRenderer renderer(from_bytes(make_pdf({})));
    EXPECT_TRUE(renderer.is_open());
    renderer.close();
    EXPECT_FALSE(renderer.is_open());
    renderer.close();
    EXPECT_FALSE(renderer.is_open());
    EXPECT_THROW(renderer.page_size(0), std::logic_error);
}

TEST(PdfRenderer, ASourceWithoutPathOrBytes) {
    EXPECT_EQ(preview_error([] { PdfRenderer renderer(PdfPreviewSource{}); }),
              "Für diese PDF ist keine Datenquelle vorhanden.");
}

TEST(PdfRenderer, APdfWithoutPages) {
    const std::string bytes = test::pdf_with_pages({});
    EXPECT_EQ(preview_error([&] { PdfRenderer renderer(from_bytes(bytes)); }),
              "Die PDF enthält keine anzeigbare Seite.");
}

struct OpenFailure {
    std::string what;
    std::string bytes;
    std::string reason;
};

void PrintTo(const OpenFailure& c, std::ostream* os) {
    *os << c.what;
}

class UnopenableBytes : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(UnopenableBytes, GiveTheOpeningMessage) {
    EXPECT_EQ(preview_error([&] { PdfRenderer renderer(from_bytes(GetParam().bytes)); }),
              std::string(OPEN_FAILED) + GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, UnopenableBytes,
    ::testing::Values(OpenFailure{"empty", "", "Die Datei ist beschädigt oder keine PDF."},
                      OpenFailure{"xml", "<?xml version=\"1.0\"?><Invoice/>",
                                  "Die Datei ist beschädigt oder keine PDF."},
                      OpenFailure{"header_only", "%PDF-1.7\n%%EOF\n", "Die Datei ist beschädigt oder keine PDF."},
                      OpenFailure{"password", test::locked_pdf("geheim"), "Die PDF ist mit einem Kennwort geschützt."}),
    [](const auto& info) { return info.param.what; });

TEST(PdfRenderer, DamagedButRepairableOpensOrFailsWithTheMessage) {
    // Cut at every eighth of the file: Poppler repairs some, the rest must fail cleanly.
    const std::string whole = test::pdf_with_pages({PageLayout{}, PageLayout{}});
    for (std::size_t eighth = 1; eighth < 8; ++eighth) {
        SCOPED_TRACE(eighth);
        std::string cut = whole.substr(0, whole.size() * eighth / 8);
        try {
            PdfRenderer renderer(from_bytes(cut));
            for (int page = 0; page < renderer.page_count(); ++page) {
                try {
                    EXPECT_GE(renderer.render_page(page, 0.5).width, 1);
                } catch (const PdfPreviewError& error) {
                    EXPECT_TRUE(std::string_view(error.what()).starts_with(RENDER_FAILED));
                } catch (const std::runtime_error&) {
                    // a page that does not load: the library's own error
                }
            }
        } catch (const PdfPreviewError& error) {
            const std::string_view message = error.what();
            EXPECT_TRUE(message.starts_with(OPEN_FAILED) || message == "Die PDF enthält keine anzeigbare Seite.")
                << message;
        }
    }
}

TEST(PdfRenderer, AnOwnerPasswordAloneDoesNotLock) {
    // Encrypted with an empty user password: readers open it without asking.
    PdfLayout layout;
    layout.encrypt = true;
    std::string bytes = make_pdf(layout);
    PdfRenderer renderer(from_bytes(bytes));
    EXPECT_EQ(renderer.page_count(), 1);
}

TEST(PdfRenderer, FilesThatCannotBeRead) {
    test::TempDir dir;
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
    for (const Case& c :
         {Case{dir.path() / "fehlt.pdf", "Die Datei wurde nicht gefunden."},
          Case{dir.path(), "Das ist keine Datei, sondern ein Ordner."},
          Case{dir.file("kaputt.pdf", "%PDF-1.4\nnichts"), "Die Datei ist beschädigt oder keine PDF."},
          Case{dir.file("geheim.pdf", test::locked_pdf("x")), "Die PDF ist mit einem Kennwort geschützt."}}) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(preview_error([&] { PdfRenderer renderer(from_path(c.path)); }), std::string(OPEN_FAILED) + c.reason);
    }
}

TEST(PdfRenderer, RefusesScalesAndSizesItCannotDraw) {
    PageLayout huge;
    huge.width = 14'400;  // the largest page PDF allows, 200 inches
    huge.height = 14'400;
    PdfRenderer renderer(from_bytes(test::pdf_with_pages({huge})));
    for (double scale :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 5.0}) {
        SCOPED_TRACE(scale);
        const std::string message = preview_error([&] { renderer.render_page(0, scale); });
        EXPECT_TRUE(std::string_view(message).starts_with(RENDER_FAILED)) << message;
    }
    EXPECT_EQ(renderer.render_page(0, 0.05).width, 720);  // still usable afterwards
}

}  // namespace
}  // namespace kolvaro::pdf_preview
