#include "app/window/summary_value_field.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kolvaro::app {

SummaryValueField::SummaryValueField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    // The line edit's own menu would copy just the selected part.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void SummaryValueField::keyPressEvent(QKeyEvent* event) {
    const QKeyCombination key = event->keyCombination();
    if (event->matches(QKeySequence::Copy) || key == QKeyCombination(Qt::ControlModifier, Qt::Key_C)) {
        event->accept();
        emit copy_requested();
        return;
    }
    if (event->matches(QKeySequence::SelectAll) || key == QKeyCombination(Qt::ControlModifier, Qt::Key_A)) {
        event->accept();
        selectAll();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SummaryValueField::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        selectAll();
    }
}

}  // namespace kolvaro::app
