#pragma once
// A label that shortens its text in the middle with "…" when it is narrower than the text, so
// that both the start and the end of a long file name stay readable; with room for only a few
// letters it shows nothing rather than a stub. The tooltip always has the whole text.

#include <QLabel>

namespace kolvaro::app {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent);

    QString full_text() const { return full_text_; }
    void set_full_text(const QString& text);

    // A hint is read whole or not at all: shortened, "Hine…reit" says nothing.
    void set_whole_or_nothing(bool whole) {
        whole_or_nothing_ = whole;
        refresh();
    }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString full_text_;
    bool whole_or_nothing_ = false;
};

}  // namespace kolvaro::app
