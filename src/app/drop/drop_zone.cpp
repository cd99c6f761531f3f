#include "app/drop/drop_zone.hpp"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "app/drop/drop_texts.hpp"
#include "app/window/window_style.hpp"

namespace kolvaro::app {

DropZone::DropZone(QWidget* parent) : QWidget(parent) {
    auto* const outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 0);

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("drop_zone"));
    frame_->setAttribute(Qt::WA_StyledBackground, true);
    outer->addWidget(frame_);

    auto* const inner = new QVBoxLayout(frame_);
    inner->setContentsMargins(8, 5, 8, 5);
    label_ = new QLabel(QString::fromUtf8(DROP_ZONE_TEXT), frame_);
    label_->setObjectName(QStringLiteral("drop_zone_label"));
    inner->addWidget(label_);

    apply_colours();
}

void DropZone::set_highlighted(bool highlighted) {
    if (highlighted != highlighted_) {
        highlighted_ = highlighted;
        apply_colours();
    }
}

QString DropZone::background_colour() const {
    return QString::fromUtf8(highlighted_ ? DROP_ZONE_HOVER : DROP_ZONE_REST);
}

void DropZone::apply_colours() {
    // A style sheet of the zone's own, so that the colour change repolishes just these two widgets.
    setStyleSheet(QStringLiteral(R"(
QFrame#drop_zone { background-color: %1; border: 1px solid #6E9EC5; }
QFrame#drop_zone:focus { border-color: #3478B8; }
QLabel#drop_zone_label {
    background-color: %1; color: %2; border: none;
    font-family: "Segoe UI Semibold", "Segoe UI"; font-size: 10pt; font-weight: 600;
}
)")
                      .arg(background_colour(), QString::fromUtf8(BLUE)));
}

}  // namespace kolvaro::app
