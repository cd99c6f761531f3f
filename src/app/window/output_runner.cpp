#include "app/window/output_runner.hpp"

#include <exception>

#include <QFutureWatcher>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include "common/error.hpp"

namespace kolvaro::app {
namespace {

// The dialog shows itself only for an output longer than this, so a typical invoice prints
// without a flash.
constexpr int PROGRESS_DELAY_MS = 400;
constexpr int PROGRESS_POLL_MS = 100;

}  // namespace

OutputRunner::OutputRunner(QWidget* window) : QObject(window), window_(window) {
    poll_.setInterval(PROGRESS_POLL_MS);
    connect(&poll_, &QTimer::timeout, this, &OutputRunner::show_progress);
}

OutputRunner::~OutputRunner() {
    if (shared_) shared_->cancelled = true;
    if (wait_) wait_();
}

bool OutputRunner::start(const QString& title, Work work, std::function<void(const Outcome&)> done) {
    if (running_) return false;
    running_ = true;
    shared_ = std::make_shared<Shared>();

    dialog_ = new QProgressDialog(window_);
    dialog_->setObjectName(QStringLiteral("output_progress"));
    dialog_->setWindowTitle(title);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(PROGRESS_DELAY_MS);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    auto* const cancel = new QPushButton(QStringLiteral("&Abbrechen"), dialog_);
    dialog_->setCancelButton(cancel);
    dialog_->setLabelText(QStringLiteral("Die Seiten werden eingeteilt …"));
    dialog_->setRange(0, 0);
    dialog_->setValue(0);
    connect(dialog_, &QProgressDialog::canceled, this, &OutputRunner::cancel);

    const std::shared_ptr<Shared> shared = shared_;
    auto* const watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, done = std::move(done)] {
        const Outcome outcome = watcher->result();
        watcher->deleteLater();
        wait_ = nullptr;
        poll_.stop();
        running_ = false;
        shared_.reset();
        if (dialog_) {
            dialog_->hide();
            dialog_->deleteLater();
            dialog_ = nullptr;
        }
        if (done) done(outcome);
        emit output_finished();
    });
    QFuture<Outcome> future = QtConcurrent::run([shared, work = std::move(work)] {
        Outcome outcome;
        const OutputProgress progress = [shared](int page, int pages) {
            shared->page = page;
            shared->pages = pages;
            return !shared->cancelled.load();
        };
        try {
            outcome.pages = work(progress);
        } catch (const OutputCancelled&) {
            outcome.cancelled = true;
        } catch (const Error& failure) {
            outcome.error = QString::fromUtf8(failure.what());
        } catch (const std::bad_alloc&) {
            outcome.error = QStringLiteral("Für die Ausgabe reicht der Arbeitsspeicher nicht.");
        }
        return outcome;
    });
    watcher->setFuture(future);
    wait_ = [future]() mutable { future.waitForFinished(); };
    poll_.start();
    return true;
}

void OutputRunner::cancel() {
    if (shared_) shared_->cancelled = true;
    if (dialog_) dialog_->setLabelText(QStringLiteral("Die Ausgabe wird abgebrochen …"));
}

void OutputRunner::show_progress() {
    if (!dialog_ || !shared_ || shared_->cancelled) return;
    const int pages = shared_->pages;
    if (pages <= 0) {
        dialog_->setRange(0, 0);
        dialog_->setValue(0);
        return;
    }
    const int page = std::min(shared_->page.load() + 1, pages);
    const QLocale german(QLocale::German);
    dialog_->setLabelText(QStringLiteral("Seite %1 von %2").arg(german.toString(page), german.toString(pages)));
    dialog_->setRange(0, pages);
    dialog_->setValue(page);
}

}  // namespace kolvaro::app
