#include "app/window/summary_value_field.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace kolvaro::app {
namespace {

// The line edit keeps this much room on either side of its text.
constexpr int INNER_MARGIN = 2;

}  // namespace

SummaryValueField::SummaryValueField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    // The line edit's own menu would copy just the selected part.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QLineEdit::textChanged, this, &SummaryValueField::update_tooltip);
}

QRect SummaryValueField::text_rect() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
}

bool SummaryValueField::is_cut() const {
    return fontMetrics().horizontalAdvance(text()) > text_rect().width() - 2 * INNER_MARGIN;
}

void SummaryValueField::update_tooltip() {
    setToolTip(is_cut() ? text() : QString());
}

void SummaryValueField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    update_tooltip();
}

void SummaryValueField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // While the field has the focus the reader scrolls through the text; otherwise its cut end
    // would look like the whole value.
    if (hasFocus() || !is_cut()) return;
    const QRect room = text_rect().adjusted(INNER_MARGIN, 0, -INNER_MARGIN, 0);
    const QFontMetrics metrics = fontMetrics();
    const QString elided = metrics.elidedText(text(), Qt::ElideRight, room.width());
    // Cover everything after the last whole character that fits before the ellipsis.
    const int from = room.left() + metrics.horizontalAdvance(elided.chopped(1));
    const QRect cover(from, room.top(), rect().right() - from - INNER_MARGIN, room.height());
    QPainter painter(this);
    painter.fillRect(cover, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(cover, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("…"));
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
