#include "app/print/pdf_export.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <stdlib.h>
#endif

#include <QCoreApplication>
#include <QGuiApplication>

#include "app/print/readable_print.hpp"
#include "common/error.hpp"
#include "model/invoice.hpp"
#include "pdf_consistency/consistency.hpp"
#include "readable/readable_invoice.hpp"

namespace kolvaro::app {

namespace {

// Without XDG_RUNTIME_DIR Qt warns on the error output and falls back to a folder of its own
// under /tmp. A fresh private folder (0700, made by mkdtemp) for the run keeps kolvaro-inspect's
// error output for its own messages; it goes with the application.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() {
#ifndef _WIN32
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "kolvaro-runtime-XXXXXX").string();
        if (error || ::mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(path_));
#endif
    }
    ~PrivateRuntimeFolder() {
        if (path_.empty()) return;
        qunsetenv("XDG_RUNTIME_DIR");
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
    std::string path_;
};

}  // namespace

void export_readable_pdf(const reader::InvoiceDocument& document, const std::filesystem::path& target) {
    if (!document.root()) {
        throw Error("Die Datei enthält keine Rechnungs-XML:\n" + document.source_path.string());
    }
    std::optional<PrivateRuntimeFolder> runtime;  // outlives the application
    std::optional<QGuiApplication> application;
    if (!QCoreApplication::instance()) {
        runtime.emplace();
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
