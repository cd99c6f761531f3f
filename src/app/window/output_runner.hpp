#pragma once
// Printing and the PDF export on a worker thread: the window stays responsive, a progress
// dialog counts the pages ("Seite 120 von 2.494") and "Abbrechen" stops the output. One output
// at a time; the runner waits for its worker when destroyed, so the worker never outlives the
// window it reports to.

#include <atomic>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QTimer>

#include "app/print/readable_print.hpp"

class QProgressDialog;
class QWidget;

namespace kolvaro::app {

class OutputRunner : public QObject {
    Q_OBJECT

public:
    // How an output ended: pages drawn, or cancelled, or the German message of its failure.
    struct Outcome {
        int pages = 0;
        bool cancelled = false;
        QString error;
    };
    // Runs on the worker; returns the number of pages. May throw kolvaro::Error or
    // OutputCancelled; must call `progress` now and then.
    using Work = std::function<int(const OutputProgress& progress)>;

    explicit OutputRunner(QWidget* window);
    ~OutputRunner() override;

    // Starts `work`; `done` is called on the UI thread when it ends. False while another runs.
    bool start(const QString& title, Work work, std::function<void(const Outcome&)> done);
    bool running() const { return running_; }
    void cancel();
    // The progress dialog while an output runs; null otherwise.
    QProgressDialog* progress_dialog() const { return dialog_; }

signals:
    void output_finished();

private:
    struct Shared {
        std::atomic<int> page{0};
        std::atomic<int> pages{0};
        std::atomic<bool> cancelled{false};
    };
    void show_progress();

    QWidget* window_;
    QProgressDialog* dialog_ = nullptr;
    QTimer poll_;
    std::shared_ptr<Shared> shared_;
    std::function<void()> wait_;
    bool running_ = false;
};

}  // namespace kolvaro::app
