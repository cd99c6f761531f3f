#include "app/tabs/readable/readable_tab.hpp"

#include <QApplication>
#include <QClipboard>
#include <QShowEvent>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>
#include <QVBoxLayout>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "app/print/readable_text_document.hpp"

namespace kolvaro::app {

ReadableTab::ReadableTab(QWidget* parent) : QWidget(parent), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("readable_tab"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    browser_->setObjectName(QStringLiteral("readable_browser"));
    browser_->setOpenLinks(false);
    // The page follows the width of the view; Qt counts one pixel more than the view has for
    // it, which would show a scroll bar for nothing. The vertical bar stays, so that showing it
    // never makes the view lay the document out a second time.
    browser_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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

// What a worker hands over: the document has no thread until the view pulls it to its own.
struct ReadableTab::Built {
    std::shared_ptr<const readable::ReadableInvoice> invoice;
    std::shared_ptr<QTextDocument> text;
};

void ReadableTab::populate_readable(std::shared_ptr<const reader::InvoiceDocument> document,
                                    std::shared_ptr<const model::Invoice> invoice, payment::PaymentContext payment) {
    clear_readable();
    document_ = std::move(document);
    invoice_ = std::move(invoice);
    payment_ = std::move(payment);
    start_build();
}

void ReadableTab::show_no_xml() {
    clear_readable();
    browser_->setPlainText(
        QStringLiteral("Diese Datei enthält keine Rechnungs-XML, die als Rechnung angezeigt werden könnte."));
}

void ReadableTab::clear_readable() {
    ++generation_;
    browser_->setDocument(nullptr);
    browser_->clear();
    text_.reset();
    shown_.reset();
    invoice_.reset();
    document_.reset();
    payment_ = {};
    building_ = false;
    in_view_ = false;
}

std::shared_ptr<const readable::ReadableInvoice> ReadableTab::printable_invoice() {
    const InvoiceMaker make = printable_invoice_maker();
    return make ? make() : nullptr;
}

ReadableTab::InvoiceMaker ReadableTab::printable_invoice_maker() const {
    if (!document_ || !document_->root()) return {};
    if (shown_ && readable::has_every_line(*shown_)) return [shown = shown_] { return shown; };
    return [document = document_, payment = payment_] {
        return std::make_shared<const readable::ReadableInvoice>(
            readable::readable_invoice_of(document->root(), model::ALL_LINES, payment));
    };
}

std::string ReadableTab::printable_heading() const {
    if (!document_ || !document_->root()) return {};
    if (shown_) return readable::document_heading(*shown_);
    return readable::document_heading(readable::readable_invoice_of(document_->root(), 1, payment_));
}

// Right away, beside the other views: the first lines' model is small, and the view is ready
// by the time anyone looks. Only laying it out waits until the tab is shown.
void ReadableTab::start_build() {
    if (!document_ || !document_->root()) return;
    building_ = true;
    if (isVisible()) show_building();
    const std::uint64_t generation = generation_;
    auto* const watcher = new QFutureWatcher<Built>(this);
    connect(watcher, &QFutureWatcher<Built>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != generation_) return;  // made for a document that is no longer shown
        Built built = watcher->result();
        building_ = false;
        shown_ = std::move(built.invoice);
        text_ = std::move(built.text);
        text_->moveToThread(thread());
        if (isVisible()) put_in_view();
    });
    // The worker holds its own share of the document, so its tree outlives a newer load.
    watcher->setFuture(QtConcurrent::run([document = document_, invoice = invoice_, payment = payment_] {
        Built built;
        built.invoice = std::make_shared<const readable::ReadableInvoice>(
            invoice ? readable::build_readable_invoice(*invoice, payment)
                    : readable::readable_invoice_of(document->root(), SCREEN_ROWS, payment));
        built.text = make_text_document(*built.invoice, DocumentUse::Screen);
        built.text->moveToThread(nullptr);
        return built;
    }));
}

void ReadableTab::show_building() {
    browser_->setPlainText(QStringLiteral("Die Rechnungsansicht wird aufgebaut …"));
}

void ReadableTab::put_in_view() {
    if (in_view_ || !text_) return;
    in_view_ = true;
    fit_page_margins();  // before the view lays it out, so it is laid out once
    browser_->setDocument(text_.get());
    emit view_built();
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
    if (text_) {
        put_in_view();
    } else if (building_) {
        show_building();
    }
}

void ReadableTab::link_clicked(const QUrl& link) {
    const QString text = copy_text_of_link(link.toString(QUrl::FullyEncoded));
    if (text.isNull()) return;
    QClipboard* const clipboard = QApplication::clipboard();
    clipboard->setText(text);
    emit status_reported(QStringLiteral("Kopiert: ") + text);
}

}  // namespace kolvaro::app
