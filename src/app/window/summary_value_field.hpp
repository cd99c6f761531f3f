#pragma once
// One read-only value of the summary panel. A click, a drag or Ctrl+A always ends with the whole
// text selected, and Ctrl+C never copies a part of it: the panel copies the whole value instead.

#include <QLineEdit>

namespace kolvaro::app {

class SummaryValueField : public QLineEdit {
    Q_OBJECT

public:
    explicit SummaryValueField(QWidget* parent);

signals:
    // Ctrl+C was pressed in the field; nothing has been copied yet.
    void copy_requested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace kolvaro::app
