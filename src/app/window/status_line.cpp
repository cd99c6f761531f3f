#include "app/window/status_line.hpp"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace kolvaro::app {

StatusLine::StatusLine(QWidget* parent) : QFrame(parent), label_(new QLabel(QStringLiteral("Bereit"), this)) {
    setObjectName(QStringLiteral("status_line"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* const layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long status text must not widen the window.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(label_, 1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("load_progress"));
    progress_->setFixedWidth(260);
    progress_->setMaximumHeight(18);
    progress_->setTextVisible(true);
    progress_->hide();
    layout->addWidget(progress_);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName(QStringLiteral("load_cancel"));
    cancel_->setToolTip(QStringLiteral("Öffnen abbrechen (Esc)"));
    cancel_->hide();
    layout->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &StatusLine::cancel_requested);
    // The line is as tall with the bar and button as without them: nothing above it moves.
    const int row =
        std::max({label_->sizeHint().height(), cancel_->sizeHint().height(), progress_->sizeHint().height()});
    const QMargins margins = layout->contentsMargins();
    setFixedHeight(row + margins.top() + margins.bottom() + 2 * frameWidth());
}

void StatusLine::show_progress(std::uint64_t done, std::uint64_t total, const QString& phase) {
    if (total == 0 || done >= total) {
        progress_->setRange(0, 0);  // busy, without a measure
    } else {
        // In thousandths: a bar's range is an int, a file's size need not fit one.
        progress_->setRange(0, 1000);
        progress_->setValue(static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
    }
    progress_->setFormat(phase);
    progress_->show();
    cancel_->show();
}

void StatusLine::hide_progress() {
    progress_->hide();
    cancel_->hide();
}

bool StatusLine::progress_shown() const {
    return !progress_->isHidden();
}

QString StatusLine::text() const {
    return label_->text();
}

void StatusLine::set_status(const QString& text) {
    label_->setText(text);
}

void StatusLine::show_status_now(const QString& text) {
    label_->setText(text);
    label_->repaint();
}

}  // namespace kolvaro::app
