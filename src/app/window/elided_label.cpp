#include "app/window/elided_label.hpp"

#include <QEvent>
#include <QFontMetrics>

namespace kolvaro::app {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::set_full_text(const QString& text) {
    full_text_ = text;
    setToolTip(text);
    refresh();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refresh();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        refresh();
    }
}

void ElidedLabel::refresh() {
    // A text cut to a few letters round the "…" says nothing; the tooltip still has it whole.
    constexpr qsizetype fewest_letters = 6;
    QString shown = fontMetrics().elidedText(full_text_, Qt::ElideMiddle, contentsRect().width());
    if (shown != full_text_ && (whole_or_nothing_ || shown.size() - 1 < fewest_letters)) shown.clear();
    setText(shown);
}

}  // namespace kolvaro::app
