#include "app/window/status_line.hpp"

#include <QHBoxLayout>
#include <QLabel>

namespace kolvaro::app {

StatusLine::StatusLine(QWidget* parent) : QFrame(parent), label_(new QLabel(QStringLiteral("Bereit"), this)) {
    setObjectName(QStringLiteral("status_line"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* const layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long status text must not widen the window.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(label_);
}

QString StatusLine::text() const { return label_->text(); }

void StatusLine::set_status(const QString& text) { label_->setText(text); }

void StatusLine::show_status_now(const QString& text) {
    label_->setText(text);
    label_->repaint();
}

}  // namespace kolvaro::app
