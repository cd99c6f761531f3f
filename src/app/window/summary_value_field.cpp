#include "app/window/summary_value_field.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace kolvaro::app {

SummaryValueField::SummaryValueField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    // The line edit's own menu would copy just the selected part.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QLineEdit::textChanged, this, &SummaryValueField::update_tooltip);
}

void SummaryValueField::update_tooltip() {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // QLineEdit keeps two pixels each side of its text.
    const int room = contents.width() - margins.left() - margins.right() - 4;
    setToolTip(fontMetrics().horizontalAdvance(text()) > room ? text() : QString());
}

void SummaryValueField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    update_tooltip();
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
