#pragma once
// The one line of text at the bottom of the window through which every command reports what it
// did. Each report replaces the whole text; there is no history and no time-out.

#include <cstdint>

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kolvaro::app {

class StatusLine : public QFrame {
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent);

    QString text() const;
    void set_status(const QString& text);
    // Sets the text and paints it at once, before a long operation blocks the event loop. Input
    // events are not processed.
    void show_status_now(const QString& text);

    // The progress of a long load beside the text, with a button that calls it off: bytes done of
    // the total, labelled `phase`. With an empty total, or once all of it is done while the work
    // goes on (qpdf repairing a damaged file reads it again), a bar that only says it is busy.
    void show_progress(std::uint64_t done, std::uint64_t total, const QString& phase);
    void hide_progress();
    bool progress_shown() const;
    QProgressBar* progress_bar() const { return progress_; }
    QPushButton* cancel_button() const { return cancel_; }

signals:
    void cancel_requested();

private:
    QLabel* label_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace kolvaro::app
