#pragma once
// A combo box that may be narrower than its entries: the shown entry is cut in the middle with
// "…", so that the start and the end of a long attachment name stay readable. The list that
// opens shows the entries whole.

#include <QComboBox>

namespace kolvaro::app {

class ElidedComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit ElidedComboBox(QWidget* parent) : QComboBox(parent) {}

    // The text the closed box shows for its current entry at its present width.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kolvaro::app
