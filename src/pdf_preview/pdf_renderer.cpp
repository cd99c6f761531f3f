// The one file that sees Poppler's headers.
#include "pdf_preview/pdf_renderer.hpp"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <poppler-rectangle.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include "pdf_preview/errors.hpp"
#include "reader/errors.hpp"

namespace kolvaro::pdf_preview {

namespace {

constexpr double POINTS_PER_INCH = 72.0;

// Poppler reports every repaired xref and unknown operator on stderr; a damaged file shows up
// as a failure to open or to draw, which is what the user sees.
void silence_library_messages() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

PdfPreviewError open_error(const std::string& reason) {
    return PdfPreviewError("Die PDF-Vorschau konnte nicht geöffnet werden: " + reason);
}

PdfPreviewError render_error(const std::string& reason) {
    return PdfPreviewError("Die PDF-Seite konnte nicht dargestellt werden: " + reason);
}

std::string file_problem(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return "Die Datei wurde nicht gefunden.";
    if (std::filesystem::is_directory(status)) return "Das ist keine Datei, sondern ein Ordner.";
    if (!std::ifstream(path, std::ios::binary)) return "Die Datei kann nicht gelesen werden.";
    return {};
}

#ifdef _WIN32
// Poppler's file loading takes a narrow name in the ANSI code page, which cannot name every
// file; the bytes in memory can.
std::shared_ptr<const std::string> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    return bytes;
}
#endif

PageSize displayed_size(const poppler::page& page) {
    const poppler::rectf box = page.page_rect(poppler::crop_box);
    const double width = std::fabs(box.width());
    const double height = std::fabs(box.height());
    switch (page.orientation()) {
        case poppler::page::landscape:
        case poppler::page::seascape:
            return {height, width};
        default:
            return {width, height};
    }
}

}  // namespace

struct PdfRenderer::Impl {
    // Declared before the document so that it outlives it: Poppler reads these bytes in place.
    std::shared_ptr<const std::string> bytes;
    std::unique_ptr<poppler::document> document;
};

std::int64_t pixel_extent(double points, double scale) {
    const double pixels = std::floor(points * scale + 0.5);
    if (!(pixels >= 1.0)) return 1;  // also NaN
    if (pixels >= 1e15) return static_cast<std::int64_t>(1e15);
    return static_cast<std::int64_t>(pixels);
}

PdfRenderer::PdfRenderer(const PdfPreviewSource& source) {
    silence_library_messages();
    auto impl = std::make_unique<Impl>();
    try {
        if (source.path) {
            if (const std::string problem = file_problem(*source.path); !problem.empty()) throw open_error(problem);
#ifdef _WIN32
            impl->bytes = read_whole_file(*source.path);
            if (!impl->bytes) throw open_error("Die Datei kann nicht gelesen werden.");
#else
            impl->document.reset(poppler::document::load_from_file(source.path->string()));
#endif
        } else if (source.attachment) {
            // Held by the renderer only while this source is open.
            try {
                impl->bytes = source.attachment->bytes();
            } catch (const reader::InvoiceReadError& error) {
                throw open_error(error.what());
            }
        } else if (!source.data) {
            throw PdfPreviewError("Für diese PDF ist keine Datenquelle vorhanden.");
        } else {
            impl->bytes = source.data;
        }
        if (impl->bytes) {
            if (impl->bytes->size() > static_cast<std::size_t>(INT_MAX)) throw open_error("Die Datei ist zu groß.");
            impl->document.reset(
                poppler::document::load_from_raw_data(impl->bytes->data(), static_cast<int>(impl->bytes->size())));
        }
        if (!impl->document) throw open_error("Die Datei ist beschädigt oder keine PDF.");
        if (impl->document->is_locked()) throw open_error("Die PDF ist mit einem Kennwort geschützt.");
    } catch (const PdfPreviewError&) {
        throw;
    } catch (const std::exception& error) {
        throw open_error(error.what());
    }
    // Poppler draws widget annotations from their appearance streams; forms need no setup.
    const int pages = impl->document->pages();
    if (pages <= 0) throw PdfPreviewError("Die PDF enthält keine anzeigbare Seite.");
    impl_ = std::move(impl);
    page_count_ = pages;
}

PdfRenderer::~PdfRenderer() = default;
PdfRenderer::PdfRenderer(PdfRenderer&&) noexcept = default;
PdfRenderer& PdfRenderer::operator=(PdfRenderer&&) noexcept = default;

void PdfRenderer::close() noexcept {
    impl_.reset();
}

namespace {

std::unique_ptr<poppler::page> load_page(const poppler::document* document, int page_count, int page_index) {
    if (!document) throw std::logic_error("Die PDF ist bereits geschlossen.");
    if (page_index < 0 || page_index >= page_count)
        throw std::out_of_range("Die PDF hat keine Seite " + std::to_string(page_index + 1) + ".");
    std::unique_ptr<poppler::page> page(document->create_page(page_index));
    if (!page)
        throw std::runtime_error("Seite " + std::to_string(page_index + 1) + " der PDF konnte nicht geladen werden.");
    return page;
}

}  // namespace

PageSize PdfRenderer::page_size(int page_index) const {
    const auto page = load_page(impl_ ? impl_->document.get() : nullptr, page_count_, page_index);
    return displayed_size(*page);
}

PageImage PdfRenderer::render_page(int page_index, double scale) const {
    // Outside the wrapping: a page that does not load is not a drawing failure.
    const auto page = load_page(impl_ ? impl_->document.get() : nullptr, page_count_, page_index);
    try {
        if (!std::isfinite(scale) || scale <= 0.0) throw render_error("Ungültiger Maßstab.");
        const PageSize size = displayed_size(*page);
        const std::int64_t width = pixel_extent(size.width, scale);
        const std::int64_t height = pixel_extent(size.height, scale);
        if (width > MAX_RENDER_SIDE || height > MAX_RENDER_SIDE ||
            static_cast<std::uint64_t>(width * height) > MAX_RENDER_PIXELS)
            throw render_error("Die Seite ist für diese Vergrößerung zu groß.");

        poppler::page_renderer renderer;
        // Full hinting bends glyph outlines out of shape; smoothing alone matches print.
        renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
        renderer.set_paper_color(0xFFFFFFFFu);
        renderer.set_image_format(poppler::image::format_argb32);
        // The slice names the exact size, so Poppler's own rounding of the page cannot differ.
        const double dpi = scale * POINTS_PER_INCH;
        const poppler::image drawn =
            renderer.render_page(page.get(), dpi, dpi, 0, 0, static_cast<int>(width), static_cast<int>(height));
        if (!drawn.is_valid() || drawn.format() != poppler::image::format_argb32 || drawn.width() != width ||
            drawn.height() != height)
            throw render_error("Die Seite ergab kein Bild.");

        PageImage image;
        image.width = static_cast<int>(width);
        image.height = static_cast<int>(height);
        image.stride = static_cast<std::size_t>(image.width) * 4;
        const auto source_stride = static_cast<std::size_t>(drawn.bytes_per_row());
        const auto* from = reinterpret_cast<const std::uint8_t*>(drawn.const_data());
        // Copied in one pass into memory that is not zero-filled first: the copy is the only
        // work here that grows with the page, and fresh pages cost a fault per touch.
        if (source_stride == image.stride) {
            image.pixels.assign(from, from + image.stride * static_cast<std::size_t>(image.height));
        } else {
            image.pixels.reserve(image.stride * static_cast<std::size_t>(image.height));
            for (int row = 0; row < image.height; ++row) {
                const std::uint8_t* line = from + static_cast<std::size_t>(row) * source_stride;
                image.pixels.insert(image.pixels.end(), line, line + image.stride);
            }
        }
        return image;
    } catch (const PdfPreviewError&) {
        throw;
    } catch (const std::exception& error) {
        throw render_error(error.what());
    }
}

bool write_png(const PageImage& image, const std::filesystem::path& target) {
    if (image.width <= 0 || image.height <= 0) return false;
    try {
        // RGB without alpha: the page is opaque, and a fourth channel only costs compression.
        poppler::image rgb(image.width, image.height, poppler::image::format_rgb24);
        if (!rgb.is_valid()) return false;
        const auto row_bytes = static_cast<std::size_t>(rgb.bytes_per_row());
        char* out = rgb.data();
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* from = image.pixels.data() + static_cast<std::size_t>(y) * image.stride;
            char* to = out + static_cast<std::size_t>(y) * row_bytes;
            for (int x = 0; x < image.width; ++x, from += 4, to += 3) {
                std::uint32_t argb = 0;
                std::memcpy(&argb, from, 4);
                to[0] = static_cast<char>((argb >> 16) & 0xFF);
                to[1] = static_cast<char>((argb >> 8) & 0xFF);
                to[2] = static_cast<char>(argb & 0xFF);
            }
        }
        return rgb.save(target.string(), "png");
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kolvaro::pdf_preview
