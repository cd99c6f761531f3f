#pragma once
// The tab "Original-XML": the invoice XML as decoded text, read-only, unwrapped.

#include <cstdint>
#include <memory>
#include <vector>

#include <QWidget>

#include "reader/invoice_document.hpp"

namespace kolvaro::app {

class RawXmlView;

// The decoded XML, packed, with its line index, made off the UI thread. The text starts `skip`
// bytes into `packed`: the usual UTF-8 file is shown from the document's own packed bytes.
struct RawXmlText {
    reader::PackedBytes packed;
    std::size_t skip = 0;
    std::vector<std::uint32_t> starts;
};
// Toolkit-free work only.
RawXmlText prepare_raw_xml(std::shared_ptr<const reader::InvoiceDocument> document);

class RawXmlTab : public QWidget {
public:
    explicit RawXmlTab(QWidget* parent);

    // The document's decoded XML, exactly as decoded. The usual UTF-8 file is shown from the
    // document's own bytes, which the view then shares.
    void populate_raw_xml(std::shared_ptr<const reader::InvoiceDocument> document);
    void populate_raw_xml(RawXmlText prepared);
    // The sentence shown for a PDF without invoice XML.
    void show_no_xml();
    void clear_raw_xml();

    QString text() const;
    RawXmlView* text_view() const { return view_; }

private:
    RawXmlView* view_ = nullptr;
};

}  // namespace kolvaro::app
