#pragma once
// The readable invoice as Qt rich text: a QTextDocument built with the cursor, so every value
// carries its business term as the tooltip of its characters and the text stays selectable.
// The tab shows it in a QTextBrowser. Printing and the PDF export do not use it: they lay the
// same ReadableInvoice out piece by piece in pages of their own (readable_pages.hpp), which
// keeps long invoices linear and decides where pages break.

#include <cstddef>
#include <memory>

#include <QString>

class QTextDocument;

namespace kolvaro::readable {
struct ReadableInvoice;
}

namespace kolvaro::app {

enum class DocumentUse {
    Screen,  // with a "Kopieren" link beside copyable values (scheme COPY_LINK_SCHEME)
    Print,   // without links, every row
};

// The positions the screen shows; the rest is named, and printed. The view lays its document out
// in steps that grow as they go, and a table row costs about a millisecond: a hundred rows keep
// every step well below a tenth of a second.
inline constexpr std::size_t SCREEN_ROWS = 100;

// The link a copyable value carries: COPY_LINK_SCHEME + ":" + the text, percent-encoded.
inline constexpr const char* COPY_LINK_SCHEME = "kolvaro-copy";

// The document has no parent; the caller owns it.
std::unique_ptr<QTextDocument> make_text_document(const readable::ReadableInvoice& invoice, DocumentUse use);

// The text to copy for a link of the screen document, or a null string for any other link.
QString copy_text_of_link(const QString& link);

}  // namespace kolvaro::app
