#pragma once
// The one line of text at the bottom of the window through which every command reports what it
// did. Each report replaces the whole text; there is no history and no time-out.

#include <QFrame>

class QLabel;

namespace kolvaro::app {

class StatusLine : public QFrame {
public:
    explicit StatusLine(QWidget* parent);

    QString text() const;
    void set_status(const QString& text);
    // Sets the text and paints it at once, before a long operation blocks the event loop. Input
    // events are not processed.
    void show_status_now(const QString& text);

private:
    QLabel* label_ = nullptr;
};

}  // namespace kolvaro::app
