#pragma once
// One open PDF of the preview, turning a page into pixels. The rendering library stays inside
// pdf_renderer.cpp. A renderer is never shared between threads: the window's page worker opens,
// draws with and closes each one on its own thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "pdf_preview/preview_sources.hpp"

namespace kolvaro::pdf_preview {

// Bound on one rendered page (256 MiB of pixels); a larger request is refused, not attempted.
inline constexpr std::uint64_t MAX_RENDER_PIXELS = 67'108'864;
inline constexpr int MAX_RENDER_SIDE = 32'767;

// Width and height in PDF points (1/72 inch) as the page is displayed: the crop box, with width
// and height swapped for a page rotated by 90 or 270 degrees.
struct PageSize {
    double width = 0.0;
    double height = 0.0;
};

// A rendered page that owns its pixels. Rows top to bottom, `stride` bytes apart; each pixel one
// native-endian 32-bit word 0xAARRGGBB (premultiplied; the page is opaque, so alpha is 255).
struct PageImage {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> pixels;  // stride × height bytes
};

// The pixel size of a page drawn at `scale` pixels per point: each side in points times the
// scale, rounded to the nearest whole pixel (halves up), at least 1. render_page returns exactly
// this size.
std::int64_t pixel_extent(double points, double scale);

class PdfRenderer {
public:
    // Opens the source's file, or its bytes in memory without copying them; the renderer holds
    // a share of those bytes until close. Throws PdfPreviewError: no path and no bytes, a file
    // that cannot be opened (missing, damaged, not a PDF, needs a password), a PDF without
    // pages (nothing stays open then).
    explicit PdfRenderer(const PdfPreviewSource& source);
    ~PdfRenderer();
    PdfRenderer(PdfRenderer&&) noexcept;
    PdfRenderer& operator=(PdfRenderer&&) noexcept;
    PdfRenderer(const PdfRenderer&) = delete;
    PdfRenderer& operator=(const PdfRenderer&) = delete;

    // At least 1; read when the document was opened, unchanged by close.
    int page_count() const { return page_count_; }

    // Page indices count from 0. A closed renderer throws std::logic_error, an index out of range
    // std::out_of_range and a page that cannot be loaded std::runtime_error (none of them
    // PdfPreviewError); only the asked-for page is loaded, and it is released before returning.
    PageSize page_size(int page_index) const;

    // The page on white at `scale` pixels per point, anti-aliased, annotations and form fields
    // drawn, pixel_extent of page_size in each direction. Throws PdfPreviewError when the
    // scale is not a positive number, the image would exceed the bounds above or the drawing
    // fails; page loading fails as in page_size.
    PageImage render_page(int page_index, double scale) const;

    // Releases the document and the share of its bytes. Further calls do nothing.
    void close() noexcept;
    bool is_open() const { return impl_ != nullptr; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int page_count_ = 0;
};

// Writes the image as an 8-bit RGB PNG, creating or replacing `target`. For kolvaro-inspect and
// the benchmark; the window hands images to the toolkit instead. False when writing failed.
bool write_png(const PageImage& image, const std::filesystem::path& target);

}  // namespace kolvaro::pdf_preview
