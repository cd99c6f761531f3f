#pragma once
// One read-only value of the summary panel. A click, a drag or Ctrl+A always ends with the whole
// text selected, and Ctrl+C never copies a part of it: the panel copies the whole value instead.
// A value wider than the field ends in "…" and shows itself whole as the tooltip.

#include <QLineEdit>

namespace kolvaro::app {

class SummaryValueField : public QLineEdit {
    Q_OBJECT

public:
    explicit SummaryValueField(QWidget* parent);
    // Sets the tooltip to the whole text when it does not fit, else none.
    void update_tooltip();

    // Whether the text is wider than the room the field gives it.
    bool is_cut() const;

signals:
    // Ctrl+C was pressed in the field; nothing has been copied yet.
    void copy_requested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect text_rect() const;
};

}  // namespace kolvaro::app
