#include "app/window/main_app.hpp"

#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/platform/memory.hpp"
#include "app/platform/platform.hpp"
#include "app/platform/termination_signals.hpp"
#include "app/window/invoice_viewer.hpp"
#include "app/window/kolvaro_application.hpp"
#include "common/version.hpp"
#include "diagnostics/crash_log.hpp"

namespace kolvaro::app {

int main(int argc, char** argv) {
    limit_memory_arenas();  // before Qt or anything of ours starts a thread
    hold_termination_signals();
    diagnostics::install_crash_logging();
    try {
        KolvaroApplication application(argc, argv);
        // After the application object: Qt has made the process per-monitor aware by now, and
        // only a process that is still unaware gets the system-aware fallback.
        enable_windows_dpi_awareness();
        InvoiceViewer viewer;
        close_on_termination_signals(&viewer, [&viewer] { viewer.close_application(); });
        viewer.show();
        return application.exec();
    } catch (...) {
        // Logged here rather than rethrown, so that the terminate hook does not log it a second time.
        const auto error = std::current_exception();
        diagnostics::append_exception_log("Unbehandelter Programmfehler", error);
        std::cerr << APP_NAME << ": " << diagnostics::exception_report(error) << '\n';
        return EXIT_FAILURE;
    }
}

}  // namespace kolvaro::app
