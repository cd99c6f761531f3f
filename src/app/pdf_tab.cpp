#include "app/pdf_tab.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace kolvaro::app {

PdfTab::PdfTab(QWidget* parent) : QWidget(parent), notice_(new QLabel(this)) {
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    notice_->setObjectName(QStringLiteral("pdf_notice"));
    notice_->setWordWrap(true);
    notice_->setContentsMargins(8, 6, 8, 6);
    notice_->hide();
    layout->addWidget(notice_);
    layout->addStretch(1);
}

void PdfTab::set_pdf_notice(const QString& text) {
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QString PdfTab::pdf_notice() const { return notice_->text(); }

}  // namespace kolvaro::app
