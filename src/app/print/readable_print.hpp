#pragma once
// The readable invoice on A4 pages, laid out in points by ReadablePages (readable_pages.hpp), with
// a running header with the seller and the invoice number and "Seite n von m" in the footer. QPrinter and QPdfWriter are both paged devices, so printing and the PDF export
// draw the same pages.

#include <filesystem>
#include <functional>

class QPagedPaintDevice;

namespace kolvaro::readable {
struct ReadableInvoice;
}

namespace kolvaro::app {

// Told how far the output is: `page` of `pages` drawn, or pages == 0 while the pages are still
// being laid out. Returning false stops the output (OutputCancelled is thrown). Called on the
// thread that prints.
using OutputProgress = std::function<bool(int page, int pages)>;

// Thrown when the progress callback stops the output; nothing of it is kept.
struct OutputCancelled {};

// Draws every page on `device`, whose page layout is set to A4 portrait without margins unless
// `keep_page_layout` (a printer whose paper the user chose). Returns the number of pages.
// Throws kolvaro::Error with the German message when the device cannot be painted on.
// Runs on any thread (QPainter on a printer or PDF writer needs no GUI thread); the time it
// takes grows linearly with the invoice.
// `abort`, when given, is called on a cancellation after pages were begun, before the painter
// ends: a printer's job is then called off (QPrinter::abort) instead of printed half.
int print_readable(const readable::ReadableInvoice& invoice, QPagedPaintDevice& device, bool keep_page_layout = false,
                   const OutputProgress& progress = {}, const std::function<void()>& abort = {});

// Writes the PDF to `target` through a temporary file beside it, so that a failure or a
// cancellation leaves an earlier file unchanged. Throws kolvaro::Error with the German message
// on failure.
void write_readable_pdf(const readable::ReadableInvoice& invoice, const std::filesystem::path& target,
                        const OutputProgress& progress = {});

}  // namespace kolvaro::app
