#pragma once
// The page canvas of the PDF preview: either one image at a position inside a scroll region, or a
// one-line placeholder text. It draws the image exactly as given (its device pixel ratio decides
// its logical size); it never scales it.

#include <functional>

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

class QWheelEvent;

namespace kolvaro::app {

class PdfCanvas : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Return true when the event was consumed; false leaves it to the default scrolling.
    using WheelHandler = std::function<bool(QWheelEvent*)>;

    explicit PdfCanvas(QWidget* parent);

    // Drops the image; the text is drawn at (24, 24) and the scroll region becomes 1 × 1.
    void show_placeholder(const QString& text);
    // Places the image's top-left corner at `position` in a scroll region of `region` from
    // (0, 0), and scrolls to the top-left corner.
    void show_image(QImage image, QPoint position, QSize region);
    // Drops the image without drawing anything else.
    void drop_image();
    // A note that the page is on its way: over the image's top-left corner in a dark box, or in
    // the placeholder's place when there is no image. Empty removes it.
    void set_busy_text(const QString& text);
    QString busy_text() const { return busy_; }

    // The canvas's current width and height: those of the visible area.
    int canvas_width() const;
    // One step of the wheel: the toolkit's usual wheel distance, up for a positive direction.
    void scroll_one_unit(bool up);
    // One step of a sideways wheel or touchpad swipe, left for a positive direction.
    void scroll_one_unit_sideways(bool left);

    void set_wheel_handler(WheelHandler handler) { wheel_handler_ = std::move(handler); }

    const QImage& image() const { return image_; }
    QPoint image_position() const { return position_; }
    QSize scroll_region() const { return region_; }
    QString placeholder_text() const { return placeholder_; }
    QPoint scroll_offset() const;

signals:
    // The visible area changed its size.
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void update_scroll_bars();

    QImage image_;
    QPoint position_;
    QSize region_{1, 1};
    QString placeholder_;
    QString busy_;
    WheelHandler wheel_handler_;
};

}  // namespace kolvaro::app
