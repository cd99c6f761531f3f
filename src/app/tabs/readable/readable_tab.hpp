#pragma once
// The tab "Rechnungsansicht": the invoice as a document in a read-only QTextBrowser, built from
// the business-term model. A worker builds the model of the first lines and the rich text as
// soon as a document arrives; the view lays the finished document out when the tab is first
// shown, so a very large invoice never holds the window. Print and PDF get every line
// (printable_invoice).

#include <cstdint>
#include <functional>
#include <string>
#include <memory>

#include <QWidget>

#include "model/invoice.hpp"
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

    // Starts building the view of `document`, which must have a root, from `invoice`, the model
    // of its first lines (made now when null). `payment` names the accounts the invoice's pages
    // contradict, for the payment box (today's date is the clock's).
    void populate_readable(std::shared_ptr<const reader::InvoiceDocument> document,
                           std::shared_ptr<const model::Invoice> invoice = nullptr,
                           payment::PaymentContext payment = {});
    // A file without invoice XML: a short notice instead of a document.
    void show_no_xml();
    void clear_readable();

    // The readable invoice of the shown document with every line, for print and PDF; null
    // without one. Built now unless the view's own already has every line.
    std::shared_ptr<const readable::ReadableInvoice> printable_invoice();
    // The same, made when called: taken on the UI thread, called on any (an output's worker,
    // so that building a long invoice never holds the window). Empty without a document.
    using InvoiceMaker = std::function<std::shared_ptr<const readable::ReadableInvoice>()>;
    InvoiceMaker printable_invoice_maker() const;
    // The heading of the printed pages ("Rechnung Nr. 4711"), empty without a document.
    std::string printable_heading() const;
    // A worker is building the view's document.
    bool building() const { return building_; }

    QTextBrowser* browser() const { return browser_; }

signals:
    void status_reported(const QString& text);
    // The view shows the built document.
    void view_built();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Built;
    void start_build();
    void show_building();
    void put_in_view();
    void link_clicked(const QUrl& link);
    // A page of readable width in the middle of a wide window, as a document on the desk.
    void fit_page_margins();

    QTextBrowser* browser_ = nullptr;
    std::shared_ptr<const reader::InvoiceDocument> document_;
    std::shared_ptr<const model::Invoice> invoice_;  // refers into document_'s tree
    payment::PaymentContext payment_;
    std::shared_ptr<const readable::ReadableInvoice> shown_;  // the view's, of the first lines only
    std::shared_ptr<QTextDocument> text_;
    bool building_ = false;
    bool in_view_ = false;
    std::uint64_t generation_ = 0;  // of the document whose build is awaited
};

}  // namespace kolvaro::app
