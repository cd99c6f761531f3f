#pragma once
// The tab "Rechnungsansicht": the invoice as a document in a read-only QTextBrowser, built from
// the business-term model. The document is built when the tab is first shown (or when printing
// asks for it), so that opening a very large invoice costs nothing here until it is looked at.

#include <memory>
#include <optional>

#include <QWidget>

#include "readable/readable_invoice.hpp"
#include "reader/invoice_document.hpp"

class QTextBrowser;
class QTextDocument;
class QUrl;

namespace kolvaro::app {

class ReadableTab : public QWidget {
    Q_OBJECT

public:
    explicit ReadableTab(QWidget* parent);
    ~ReadableTab() override;

    // Keeps the document for the view; it is built when the tab is next shown (or on the next
    // turn of the event loop if it stays in view). The document must have a root.
    void populate_readable(std::shared_ptr<const reader::InvoiceDocument> document);
    // A file without invoice XML: a short notice instead of a document.
    void show_no_xml();
    void clear_readable();

    // The readable invoice of the shown document, built on first use; null without one.
    const readable::ReadableInvoice* readable_invoice();
    // Builds the view now if a document waits for it.
    void ensure_built();

    QTextBrowser* browser() const { return browser_; }

signals:
    void status_reported(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void link_clicked(const QUrl& link);
    // A page of readable width in the middle of a wide window, as a document on the desk.
    void fit_page_margins();

    QTextBrowser* browser_ = nullptr;
    std::shared_ptr<const reader::InvoiceDocument> document_;
    std::optional<readable::ReadableInvoice> readable_;
    std::unique_ptr<QTextDocument> text_;
    bool built_ = false;
};

}  // namespace kolvaro::app
