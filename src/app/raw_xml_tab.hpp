#pragma once
// The tab "Original-XML": the invoice XML as decoded text, read-only, unwrapped.

#include <QWidget>

#include "reader/invoice_document.hpp"

class QPlainTextEdit;

namespace kolvaro::app {

class RawXmlTab : public QWidget {
public:
    explicit RawXmlTab(QWidget* parent);

    // The document's decoded XML, exactly as decoded.
    void populate_raw_xml(const reader::InvoiceDocument& document);
    // The sentence shown for a PDF without invoice XML.
    void show_no_xml();
    void clear_raw_xml();

    QString text() const;
    QPlainTextEdit* text_view() const { return view_; }

private:
    QPlainTextEdit* view_ = nullptr;
};

}  // namespace kolvaro::app
