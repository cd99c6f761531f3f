#pragma once
// The tab "Original-XML": the invoice XML as decoded text, read-only, unwrapped.

#include <memory>

#include <QWidget>

#include "reader/invoice_document.hpp"

namespace kolvaro::app {

class RawXmlView;

class RawXmlTab : public QWidget {
public:
    explicit RawXmlTab(QWidget* parent);

    // The document's decoded XML, exactly as decoded. The usual UTF-8 file is shown from the
    // document's own bytes, which the view then keeps alive.
    void populate_raw_xml(std::shared_ptr<const reader::InvoiceDocument> document);
    // The sentence shown for a PDF without invoice XML.
    void show_no_xml();
    void clear_raw_xml();

    QString text() const;
    RawXmlView* text_view() const { return view_; }

private:
    RawXmlView* view_ = nullptr;
};

}  // namespace kolvaro::app
