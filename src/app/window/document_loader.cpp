#include "app/window/document_loader.hpp"

#include <future>
#include <mutex>
#include <utility>

#include "app/platform/background_thread.hpp"
#include "app/print/readable_text_document.hpp"

namespace kolvaro::app {

PreparedDocument prepare_document(reader::InvoiceDocument document, const reader::LoadControl& control) {
    PreparedDocument prepared;
    auto shared = std::make_shared<const reader::InvoiceDocument>(std::move(document));
    if (const auto root = shared->root()) {
        control.check();
        // Four pieces that only read the document, side by side: the raw text's index needs the
        // bytes alone, the others the tree. The lines are read one at a time for the table, so a
        // huge invoice's model is never whole.
        auto raw = std::async(std::launch::async, [&shared] { return prepare_raw_xml(shared); });
        auto shape = std::async(std::launch::async,
                                [&shared] { return std::make_shared<const TreeShape>(TreeShape::of(shared->tree)); });
        auto items = std::async(std::launch::async, [root] { return position_rows_of(root); });
        // Reading a PDF's page text is the slowest piece for a typical invoice: it runs beside
        // the others, never on the UI thread.
        auto consistency = std::async(std::launch::async, [&shared] {
            return std::make_shared<const pdf_consistency::Consistency>(pdf_consistency::check_document(*shared));
        });
        prepared.invoice = std::make_shared<const model::Invoice>(model::build_invoice(root, SCREEN_ROWS));
        prepared.summary = model::extract_summary(*prepared.invoice);
        prepared.positions = items.get();
        prepared.shape = shape.get();
        prepared.raw = raw.get();
        prepared.consistency = consistency.get();
        control.check();
    }
    prepared.document = std::move(shared);
    return prepared;
}

struct DocumentLoader::Job {
    reader::LoadControl control;
    std::atomic<bool> preparing{false};
    std::mutex mutex;
    bool abandoned = false;  // under the mutex: then nothing is posted any more
};

DocumentLoader::DocumentLoader(InvoiceLoader loader, Finished finished, QObject* parent)
    : QObject(parent), loader_(std::move(loader)), finished_(std::move(finished)) {}

// A worker still reading finds its job abandoned and posts nothing to this object.
DocumentLoader::~DocumentLoader() {
    cancel();
}

void DocumentLoader::start(const std::filesystem::path& path) {
    cancel();
    auto job = std::make_shared<Job>();
    job_ = job;
    start_background_thread("kolvaro-load", [this, job, path, loader = loader_]() noexcept {
        Outcome outcome;
        outcome.path = path;
        try {
            reader::InvoiceDocument document;
            // Only the reading counts as a failure of the file; see Outcome.
            try {
                document = loader(path, job->control);
            } catch (const reader::LoadCancelled&) {
                return;
            } catch (...) {
                outcome.read_failure = std::current_exception();
            }
            if (!outcome.read_failure) {
                job->preparing = true;
                outcome.prepared = prepare_document(std::move(document), job->control);
            }
        } catch (const reader::LoadCancelled&) {
            return;
        } catch (...) {
            outcome.program_error = std::current_exception();
        }
        const std::lock_guard lock(job->mutex);
        if (job->abandoned) return;
        QMetaObject::invokeMethod(
            this,
            [this, job, outcome = std::move(outcome)]() mutable {
                if (job_ != job) return;  // cancelled, or overtaken by a newer load
                job_.reset();
                finished_(std::move(outcome));
            },
            Qt::QueuedConnection);
    });
}

void DocumentLoader::cancel() {
    if (!job_) return;
    {
        const std::lock_guard lock(job_->mutex);
        job_->abandoned = true;
    }
    job_->control.cancelled = true;
    job_.reset();
}

std::uint64_t DocumentLoader::done() const {
    return job_ ? job_->control.done.load() : 0;
}
std::uint64_t DocumentLoader::total() const {
    return job_ ? job_->control.total.load() : 0;
}
bool DocumentLoader::preparing() const {
    return job_ && job_->preparing.load();
}

}  // namespace kolvaro::app
