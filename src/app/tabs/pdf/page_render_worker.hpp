#pragma once
// Drawing the pages of one preview source on a thread of its own, so that a page that takes
// seconds never holds the window. The thread opens the renderer, draws, and closes it again: the
// renderer is only ever used from that one thread. Requests replace each other: the newest one
// waiting is the one drawn next; a drawing already under way runs to its end (the library cannot
// stop it) and its result is left to the caller to drop. A caller that will not wait for it
// abandons the worker and starts another (drawing_for, ended).
//
// Toolkit-free; results go out through a callback on the worker's thread.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pdf_preview/pdf_renderer.hpp"
#include "pdf_preview/preview_sources.hpp"

namespace kolvaro::app {

// What the worker draws with: the real renderer, or a stand-in in tests.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int page_count() const = 0;
    virtual pdf_preview::PageSize page_size(int page_index) const = 0;
    virtual pdf_preview::PageImage render_page(int page_index, double scale) const = 0;
};

// Opens a source; throws PdfPreviewError as PdfRenderer does. Runs on the worker's thread.
using PageSourceFactory = std::function<std::unique_ptr<PageSource>(const pdf_preview::PdfPreviewSource&)>;
PageSourceFactory poppler_page_sources();

struct RenderRequest {
    std::uint64_t serial = 0;  // the caller's, handed back with the result
    int page_index = 0;
    int canvas_width = 1;  // logical pixels
    double zoom = 1.0;
    double device_pixel_ratio = 1.0;
};

// One event from the worker: the source opened (page_count > 0) or failed to open
// (open_error); or a page drawn (image), refused by the renderer (preview_error, its German
// message) or failed otherwise (failure, to be rethrown where the toolkit reports it).
struct RenderEvent {
    enum Kind { OPENED, OPEN_FAILED, PAGE } kind = PAGE;
    int page_count = 0;
    std::string open_error;
    std::uint64_t serial = 0;
    int page_index = 0;
    std::optional<pdf_preview::PageImage> image;
    std::string preview_error;
    std::exception_ptr failure;
};

class PageRenderWorker {
public:
    using Sink = std::function<void(RenderEvent)>;

    // Starts the thread, which opens `source` at once. `sink` runs on that thread, never after
    // abandon() returned.
    PageRenderWorker(pdf_preview::PdfPreviewSource source, PageSourceFactory factory, Sink sink);
    // Abandons the worker: its thread ends after what it draws now, on its own.
    ~PageRenderWorker();
    PageRenderWorker(const PageRenderWorker&) = delete;
    PageRenderWorker& operator=(const PageRenderWorker&) = delete;

    // Replaces any request that has not started yet.
    void request(const RenderRequest& request);
    // No result is delivered any more once this returns; the renderer is closed on the worker's
    // thread when it is done.
    void abandon();
    // How long the page under way has been drawing, and for which request; zero while none is.
    std::chrono::milliseconds drawing_for() const;
    std::uint64_t drawing_serial() const;
    // The thread has closed its renderer and is gone (or about to be).
    bool ended() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kolvaro::app
