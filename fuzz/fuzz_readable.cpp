// Untrusted invoice XML through the readable invoice and its print document: the German texts
// built from the business terms, the rich text of the screen and of print, and the pages laid
// out. Nothing worse than InvoiceReadError from the parse; the rest never throws on content.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <QGuiApplication>
#include <QTextDocument>

#include "app/print/readable_text_document.hpp"
#include "readable/readable_invoice.hpp"
#include "reader/errors.hpp"
#include "reader/xml_parse.hpp"

namespace {

// Fonts and the text layout need a GUI application, never a display.
QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "fuzz_readable";
    static char* argv[] = {name, nullptr};
    static const bool offscreen = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    (void)offscreen;
    static QGuiApplication app(argc, argv);
    return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    application();
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    try {
        const auto tree = kolvaro::reader::safe_parse_xml(data);
        // As the screen asks for it: a bounded number of lines.
        const auto invoice = kolvaro::readable::readable_invoice_of(tree->root(), 200);
        kolvaro::readable::plain_text(invoice);
        for (const auto use : {kolvaro::app::DocumentUse::Screen, kolvaro::app::DocumentUse::Print}) {
            const auto document = kolvaro::app::make_text_document(invoice, use);
            document->setTextWidth(500);
            document->pageCount();
        }
    } catch (const kolvaro::reader::InvoiceReadError&) {
    }
    return 0;
}
