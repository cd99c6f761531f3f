#include "app/print/pdf_export.hpp"

#include <optional>

#include <QCoreApplication>
#include <QGuiApplication>

#include "app/print/readable_print.hpp"
#include "common/error.hpp"
#include "model/invoice.hpp"
#include "pdf_consistency/consistency.hpp"
#include "readable/readable_invoice.hpp"

namespace kolvaro::app {

void export_readable_pdf(const reader::InvoiceDocument& document, const std::filesystem::path& target) {
    if (!document.root()) {
        throw Error("Die Datei enthält keine Rechnungs-XML:\n" + document.source_path.string());
    }
    std::optional<QGuiApplication> application;
    if (!QCoreApplication::instance()) {
        // Fonts and the PDF writer need a GUI application, never a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "kolvaro-inspect";
        static char* argv[] = {name, nullptr};
        application.emplace(argc, argv);
    }
    // The payment box as the window prints it: an IBAN the pages contradict gets its note and no
    // code.
    write_readable_pdf(
        readable::readable_invoice_of(document.root(), model::ALL_LINES,
                                      pdf_consistency::payment_context_of(pdf_consistency::check_document(document))),
        target);
}

}  // namespace kolvaro::app
