#pragma once
// The PDF export for callers without the toolkit (kolvaro-inspect): no Qt type in this header.
// It starts a Qt GUI application of its own on the offscreen platform when the process has
// none, for the time of the call, so it runs on a machine without a display.

#include <filesystem>

#include "reader/invoice_document.hpp"

namespace kolvaro::app {

// The readable invoice of `document` as a PDF at `target`, with the comparison of a PDF's pages
// with its XML in the payment box, as the window prints it. Throws kolvaro::Error with the German
// message when the document has no invoice XML or the file cannot be written. Call from the
// main thread only.
void export_readable_pdf(const reader::InvoiceDocument& document, const std::filesystem::path& target);

}  // namespace kolvaro::app
