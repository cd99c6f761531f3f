// Untrusted bytes of an embedded PDF through the preview: opened from memory, pages counted and
// sized, the first and the last page drawn small. Nothing worse than PdfPreviewError, and the
// std::runtime_error the renderer documents for a page that cannot be loaded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "pdf_preview/errors.hpp"
#include "pdf_preview/pdf_renderer.hpp"
#include "pdf_preview/preview_sources.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace kolvaro::pdf_preview;
    PdfPreviewSource source;
    source.label = "XML-Anlage: fuzz.pdf";
    source.data = std::make_shared<const std::string>(reinterpret_cast<const char*>(bytes), size);
    try {
        const PdfRenderer renderer(source);
        const int pages = renderer.page_count();
        for (const int page : {0, pages - 1}) {
            renderer.page_size(page);
            // A tenth of a pixel per point: the drawing runs, the pages stay small.
            renderer.render_page(page, 0.1);
        }
    } catch (const PdfPreviewError&) {
    } catch (const std::runtime_error&) {
        // A page Poppler cannot load; any other escape is a fault.
    }
    return 0;
}
