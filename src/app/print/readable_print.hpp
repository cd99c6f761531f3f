#pragma once
// The readable invoice on A4 pages: the document laid out at 72 dpi (a pixel is a point, the
// same on every device), a running header with the seller and the invoice number, "Seite n von m"
// in the footer. QPrinter and QPdfWriter are both paged devices, so printing and the PDF export
// draw the same pages.

#include <filesystem>

class QPagedPaintDevice;

namespace kolvaro::readable {
struct ReadableInvoice;
}

namespace kolvaro::app {

// Draws every page on `device`, whose page layout is set to A4 portrait without margins unless
// `keep_page_layout` (a printer whose paper the user chose). Returns the number of pages.
// Throws kolvaro::Error with the German message when the device cannot be painted on.
int print_readable(const readable::ReadableInvoice& invoice, QPagedPaintDevice& device, bool keep_page_layout = false);

// Writes the PDF to `target` through a temporary file beside it, so that a failure leaves an
// earlier file unchanged. Throws kolvaro::Error with the German message on failure.
void write_readable_pdf(const readable::ReadableInvoice& invoice, const std::filesystem::path& target);

}  // namespace kolvaro::app
