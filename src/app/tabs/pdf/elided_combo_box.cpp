/*
 * Paints the closed combo box by hand so that its label fits the width the current style leaves
 * for text, whatever the length of the entry.
 */
#include "app/tabs/pdf/elided_combo_box.hpp"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace kolvaro::app {

QString ElidedComboBox::shown_text() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
}

void ElidedComboBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Changed in the local option only, so the entry itself stays whole for currentText() and the
    // list.
    option.currentText = shown_text();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace kolvaro::app
