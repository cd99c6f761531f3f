#include "app/tabs/readable/readable_tab.hpp"

#include <QApplication>
#include <QClipboard>
#include <QShowEvent>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>

#include <algorithm>
#include <QUrl>
#include <QVBoxLayout>

#include "app/print/readable_text_document.hpp"

namespace kolvaro::app {

ReadableTab::ReadableTab(QWidget* parent) : QWidget(parent), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("readable_tab"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    browser_->setObjectName(QStringLiteral("readable_browser"));
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                      Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Paper on the desk: white page, the window's frame around it.
    QPalette palette = browser_->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, QColor(0x22, 0x22, 0x22));
    browser_->setPalette(palette);
    connect(browser_, &QTextBrowser::anchorClicked, this, &ReadableTab::link_clicked);
    browser_->viewport()->installEventFilter(this);
}

ReadableTab::~ReadableTab() = default;

void ReadableTab::populate_readable(std::shared_ptr<const reader::InvoiceDocument> document) {
    clear_readable();
    document_ = std::move(document);
    // Opening a file selects another tab right after this; building for a tab about to be
    // hidden would only delay the window. A tab that stays in view builds on the next turn.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) ensure_built();
    });
}

void ReadableTab::show_no_xml() {
    clear_readable();
    browser_->setPlainText(
        QStringLiteral("Diese Datei enthält keine Rechnungs-XML, die als Rechnung angezeigt werden könnte."));
}

void ReadableTab::clear_readable() {
    browser_->setDocument(nullptr);
    browser_->clear();
    text_.reset();
    readable_.reset();
    document_.reset();
    built_ = false;
}

const readable::ReadableInvoice* ReadableTab::readable_invoice() {
    if (!readable_ && document_ && document_->root()) {
        readable_ = readable::readable_invoice_of(document_->root());
    }
    return readable_ ? &*readable_ : nullptr;
}

void ReadableTab::ensure_built() {
    if (built_ || !document_) return;
    const readable::ReadableInvoice* const invoice = readable_invoice();
    if (!invoice) return;
    built_ = true;
    text_ = make_text_document(*invoice, DocumentUse::Screen);
    browser_->setDocument(text_.get());
    fit_page_margins();
}

bool ReadableTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == browser_->viewport() && event->type() == QEvent::Resize) fit_page_margins();
    return QWidget::eventFilter(watched, event);
}

void ReadableTab::fit_page_margins() {
    if (!text_) return;
    constexpr int PAGE_WIDTH = 920;
    constexpr int MINIMUM_MARGIN = 18;
    // A few pixels to spare: borders round up, and a scroll bar for them would be silly.
    const int margin = std::max(MINIMUM_MARGIN, (browser_->viewport()->width() - PAGE_WIDTH - 8) / 2);
    QTextFrameFormat format = text_->rootFrame()->frameFormat();
    if (static_cast<int>(format.leftMargin()) == margin) return;
    format.setLeftMargin(margin);
    format.setRightMargin(margin);
    text_->rootFrame()->setFrameFormat(format);
}

void ReadableTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ensure_built();
}

void ReadableTab::link_clicked(const QUrl& link) {
    const QString text = copy_text_of_link(link.toString(QUrl::FullyEncoded));
    if (text.isNull()) return;
    QClipboard* const clipboard = QApplication::clipboard();
    clipboard->setText(text);
    emit status_reported(QStringLiteral("Kopiert: ") + text);
}

}  // namespace kolvaro::app
