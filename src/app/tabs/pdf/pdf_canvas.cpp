/*
 * A scroll area that paints its content itself, shifted by the values of its scroll bars. New
 * content and resizes recompute the bar ranges from region_ and the visible size, and the setters
 * only ask for a repaint. paintEvent then chooses by state: an image comes before any text, and a
 * busy note lies over the image or replaces the placeholder. Wheel events go to the installed
 * handler first and scroll the area only if it declines them.
 */
#include "app/tabs/pdf/pdf_canvas.hpp"

#include <algorithm>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace kolvaro::app {
namespace {

const QColor CANVAS_BACKGROUND(0x55, 0x58, 0x5C);
constexpr int PLACEHOLDER_INSET = 24;
constexpr int SCROLL_STEP = 20;
constexpr int BUSY_PADDING = 8;
// The last value is the alpha, about 85 percent, so the page shows faintly through the box.
const QColor BUSY_BACKGROUND(0x1F, 0x29, 0x37, 0xD8);

}  // namespace

PdfCanvas::PdfCanvas(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("pdf_canvas"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // Always there, so that a bar appearing never changes the width the page was fitted to.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(SCROLL_STEP);
    horizontalScrollBar()->setSingleStep(SCROLL_STEP);
    // Tells Qt not to clear the background first. paintEvent must therefore cover the whole
    // viewport, which its first fill does.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    update_scroll_bars();
}

void PdfCanvas::show_placeholder(const QString& text) {
    image_ = QImage();
    placeholder_ = text;
    position_ = QPoint();
    region_ = QSize(1, 1);
    update_scroll_bars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void PdfCanvas::show_image(QImage image, QPoint position, QSize region) {
    image_ = std::move(image);
    placeholder_.clear();
    position_ = position;
    region_ = region;
    update_scroll_bars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    // Needed even after the bars are set: a bar already at 0 reports no change, and nothing else
    // would repaint.
    viewport()->update();
}

// Region and scroll position stay as they were, so the bars do not jump while the next image is
// awaited.
void PdfCanvas::drop_image() {
    image_ = QImage();
    viewport()->update();
}

void PdfCanvas::set_busy_text(const QString& text) {
    if (text == busy_) return;
    busy_ = text;
    viewport()->update();
}

int PdfCanvas::canvas_width() const {
    return viewport()->width();
}

QPoint PdfCanvas::scroll_offset() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void PdfCanvas::scroll_one_unit(bool up) {
    QScrollBar* const bar = verticalScrollBar();
    // With a step of 20 and 3 wheel lines, one unit is 60 pixels. At least one line is used, so a
    // setting of 0 still scrolls; setValue() stops at the ends of the range.
    const int distance = bar->singleStep() * std::max(1, QApplication::wheelScrollLines());
    bar->setValue(bar->value() + (up ? -distance : distance));
}

void PdfCanvas::scroll_one_unit_sideways(bool left) {
    QScrollBar* const bar = horizontalScrollBar();
    const int distance = bar->singleStep() * std::max(1, QApplication::wheelScrollLines());
    bar->setValue(bar->value() + (left ? -distance : distance));
}

// The range is what does not fit: a region 1000 high in a 600 high viewport scrolls from 0 to 400,
// and one that fits gets 0 to 0. Qt pulls a value beyond a shrunken range back inside it.
void PdfCanvas::update_scroll_bars() {
    const QSize visible = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, region_.width() - visible.width()));
    horizontalScrollBar()->setPageStep(std::max(1, visible.width()));
    verticalScrollBar()->setRange(0, std::max(0, region_.height() - visible.height()));
    verticalScrollBar()->setPageStep(std::max(1, visible.height()));
}

void PdfCanvas::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), CANVAS_BACKGROUND);
    const QPoint offset = scroll_offset();
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(11);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QFontMetrics metrics(font);
    if (!image_.isNull()) {
        // The image carries the screen's device pixel ratio, so this is a 1:1 copy of its pixels.
        painter.drawImage(position_ - offset, image_);
        if (!busy_.isEmpty()) {
            // Fixed in the visible area, over whatever part of the old page is in view.
            const QRect box(PLACEHOLDER_INSET, PLACEHOLDER_INSET, metrics.horizontalAdvance(busy_) + 2 * BUSY_PADDING,
                            metrics.height() + 2 * BUSY_PADDING);
            painter.fillRect(box, BUSY_BACKGROUND);
            // drawText() takes the baseline, so the ascent is added to bring the top of the
            // letters to the padding.
            painter.drawText(box.topLeft() + QPoint(BUSY_PADDING, BUSY_PADDING + metrics.ascent()), busy_);
        }
        return;
    }
    const QString& text = busy_.isEmpty() ? placeholder_ : busy_;
    if (!text.isEmpty()) {
        // Unlike the box over an image, this text moves with the scroll offset.
        const QPoint top_left = QPoint(PLACEHOLDER_INSET, PLACEHOLDER_INSET) - offset;
        painter.drawText(top_left + QPoint(0, metrics.ascent()), text);
    }
}

void PdfCanvas::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Done before the signal, so that a listener finds ranges that match the new size.
    update_scroll_bars();
    emit resized();
}

void PdfCanvas::wheelEvent(QWheelEvent* event) {
    if (wheel_handler_ && wheel_handler_(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PdfCanvas::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The whole viewport is repainted, not shifted, because the busy box must stay in place while
    // the page moves below it.
    viewport()->update();
}

}  // namespace kolvaro::app
