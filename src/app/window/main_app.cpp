#include "app/window/main_app.hpp"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <utility>

#include <QtGlobal>

#include "app/platform/memory.hpp"
#include "app/platform/platform.hpp"
#include "app/platform/termination_signals.hpp"
#include "app/window/command_line.hpp"
#include "app/window/invoice_viewer.hpp"
#include "app/window/kolvaro_application.hpp"
#include "common/version.hpp"
#include "diagnostics/crash_log.hpp"

namespace kolvaro::app {

int main(int argc, char** argv) {
    limit_memory_arenas();  // before Qt or anything of ours starts a thread
    // Before anything else: "kolvaro --help" needs neither a display nor a log.
    std::ostringstream out;
    std::ostringstream err;
    const CommandLine line = read_command_line(command_line_arguments(argc, argv), out, err);
    if (line.exit_code) {
        attach_to_console_for_output();
        std::cout << out.str() << std::flush;
        std::cerr << err.str() << std::flush;
        return *line.exit_code;
    }
    hold_termination_signals();
    diagnostics::install_crash_logging();
    try {
        KolvaroApplication application(argc, argv);
        // After the application object: Qt has made the process per-monitor aware by now, and
        // only a process that is still unaware gets the system-aware fallback.
        enable_windows_dpi_awareness();
        ViewerOptions options;
        options.arguments = line.files;
        InvoiceViewer viewer(std::move(options));
        close_on_termination_signals(&viewer, [&viewer] { viewer.close_application(); });
        {
            // X11 names the window's instance after the program file unless told otherwise; the
            // desktop entry's StartupWMClass needs "kolvaro" also when started through a link of
            // another name. Read once, when the first window appears, so no child inherits it.
            const bool set_here = !qEnvironmentVariableIsSet("RESOURCE_NAME");
            if (set_here) {
                qputenv("RESOURCE_NAME", "kolvaro");
            }
            viewer.show();
            if (set_here) {
                qunsetenv("RESOURCE_NAME");
            }
        }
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
