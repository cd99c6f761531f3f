/*
 * Runs one page source on one background thread and hands the results to a sink. The constructor
 * shares a State with the thread, which opens the source, reports the outcome and then loops:
 * sleep until there is a request, draw it, deliver it. The mutex guards the waiting request, the
 * abandoned flag and the sink, while the progress values are atomics that a caller can poll
 * without taking the lock. As both sides own the State, the worker object can be destroyed while a
 * drawing is still running.
 */
#include "app/tabs/pdf/page_render_worker.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "app/platform/background_thread.hpp"
#include "app/tabs/pdf/pdf_geometry.hpp"
#include "pdf_preview/errors.hpp"

namespace kolvaro::app {
namespace {

class PopplerPageSource : public PageSource {
public:
    explicit PopplerPageSource(const pdf_preview::PdfPreviewSource& source) : renderer_(source) {}
    // Closing is tied to destruction, so the thread that destroys the source is the one that
    // closes the renderer.
    ~PopplerPageSource() override { renderer_.close(); }
    int page_count() const override { return renderer_.page_count(); }
    pdf_preview::PageSize page_size(int page_index) const override { return renderer_.page_size(page_index); }
    pdf_preview::PageImage render_page(int page_index, double scale) const override {
        return renderer_.render_page(page_index, scale);
    }

private:
    pdf_preview::PdfRenderer renderer_;
};

}  // namespace

// Nothing is opened by this call, only when the returned function runs.
PageSourceFactory poppler_page_sources() {
    return [](const pdf_preview::PdfPreviewSource& source) -> std::unique_ptr<PageSource> {
        return std::make_unique<PopplerPageSource>(source);
    };
}

struct PageRenderWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    // A single slot, not a queue: if 5 and then 6 are requested while 4 is being drawn, 5 is never
    // drawn.
    std::optional<RenderRequest> pending;
    bool abandoned = false;
    Sink sink;
    // Steady-clock milliseconds at which the drawing under way began; -1 while none is.
    std::atomic<std::int64_t> drawing_since{-1};
    std::atomic<std::uint64_t> drawing_serial{0};
    std::atomic<bool> ended{false};

    // The steady clock does not jump when the system time is changed, so differences stay true
    // durations.
    static std::int64_t now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void run_and_end(const pdf_preview::PdfPreviewSource& source, const PageSourceFactory& factory) {
        run(source, factory);
        // Set after run() has returned, whether the open failed or the worker was abandoned; the
        // source is already destroyed by then.
        ended = true;
    }

    // Under the lock, so that abandon() returning means no sink call is under way or to come.
    void deliver(RenderEvent event) {
        const std::lock_guard lock(mutex);
        // The sink runs with the mutex held, so it must not call request() or abandon() on this
        // worker: both take the same non-recursive mutex.
        if (!abandoned) sink(std::move(event));
    }

    void run(const pdf_preview::PdfPreviewSource& source, const PageSourceFactory& factory) {
        std::unique_ptr<PageSource> pages;
        try {
            pages = factory(source);
        } catch (const pdf_preview::PdfPreviewError& error) {
            RenderEvent event;
            event.kind = RenderEvent::OPEN_FAILED;
            event.open_error = error.what();
            deliver(std::move(event));
            return;
        } catch (...) {
            RenderEvent event;
            event.kind = RenderEvent::OPEN_FAILED;
            // Carried to the receiver as a pointer, because an exception leaving the noexcept
            // thread function would end the process.
            event.failure = std::current_exception();
            deliver(std::move(event));
            return;
        }
        {
            RenderEvent event;
            event.kind = RenderEvent::OPENED;
            event.page_count = pages->page_count();
            deliver(std::move(event));
        }
        for (;;) {
            RenderRequest request;
            {
                std::unique_lock lock(mutex);
                // The condition also covers spurious wake-ups and a request made before the wait
                // began, whose notification reached nobody.
                wake.wait(lock, [this] { return abandoned || pending.has_value(); });
                // Must come before the slot is read, since abandon() empties it.
                if (abandoned) break;
                request = *pending;
                pending.reset();
            }
            // The serial is set before the start time and cleared after it, so while a start time
            // is set the serial already belongs to that drawing.
            drawing_serial = request.serial;
            drawing_since = now();
            RenderEvent event = draw(*pages, request);
            drawing_since = -1;
            drawing_serial = 0;
            deliver(std::move(event));
        }
        pages.reset();  // closed here, on the thread that opened it
    }

    // Turns every outcome into one event. Serial and page index are filled in first, so that a
    // failure can be matched to its request too.
    static RenderEvent draw(const PageSource& pages, const RenderRequest& request) {
        RenderEvent event;
        event.kind = RenderEvent::PAGE;
        event.serial = request.serial;
        event.page_index = request.page_index;
        try {
            // A page that cannot be loaded throws the library's own error: not a drawing
            // failure, it goes on to the window's handler.
            const pdf_preview::PageSize size = pages.page_size(request.page_index);
            const double scale = render_scale(request.canvas_width, size.width, request.zoom);
            // The pixel ratio is applied after the clamp in render_scale(), so the final scale may
            // exceed that bound: 1.5 at a ratio of 2 is drawn at 3.0.
            event.image = pages.render_page(request.page_index, scale * request.device_pixel_ratio);
        } catch (const pdf_preview::PdfPreviewError& error) {
            event.preview_error = error.what();
        } catch (...) {
            event.failure = std::current_exception();
        }
        return event;
    }
};

PageRenderWorker::PageRenderWorker(pdf_preview::PdfPreviewSource source, PageSourceFactory factory, Sink sink)
    : state_(std::make_shared<State>()) {
    // Must be set before the thread starts, which may deliver its first event at once.
    state_->sink = std::move(sink);
    start_background_thread("kolvaro-render",
                            [state = state_, source = std::move(source), factory = std::move(factory)]() noexcept {
                                state->run_and_end(source, factory);
                            });
}

PageRenderWorker::~PageRenderWorker() {
    abandon();
}

void PageRenderWorker::request(const RenderRequest& request) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->pending = request;
    }
    state_->wake.notify_one();
}

std::chrono::milliseconds PageRenderWorker::drawing_for() const {
    // Read once, because the thread may put it back to -1 between the test and the subtraction.
    const std::int64_t since = state_->drawing_since;
    return std::chrono::milliseconds(since < 0 ? 0 : State::now() - since);
}

std::uint64_t PageRenderWorker::drawing_serial() const {
    return state_->drawing_serial;
}

bool PageRenderWorker::ended() const {
    return state_->ended;
}

void PageRenderWorker::abandon() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->abandoned = true;
        state_->pending.reset();
        // Releases what the callback captured now, not when a long drawing ends. deliver() tests
        // the flag first and so never calls the empty function.
        state_->sink = nullptr;
    }
    state_->wake.notify_one();
}

}  // namespace kolvaro::app
