// Fatal signals write the dying thread's stack onto the crash log's descriptor, then the signal
// takes its default course (core dump, exit status) as if we had not been there.

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

#include <string>

#include "diagnostics/crash_log.hpp"

namespace kolvaro::diagnostics {
namespace {

int fault_fd = -1;
alignas(16) char alternate_stack[64 * 1024];  // so a stack overflow can still be reported

struct FatalSignal {
    int number;
    const char* name;
};
constexpr FatalSignal FATAL_SIGNALS[] = {
    {SIGSEGV, "SIGSEGV (Speicherzugriffsfehler)"}, {SIGBUS, "SIGBUS (Busfehler)"},
    {SIGILL, "SIGILL (ungültiger Befehl)"},        {SIGFPE, "SIGFPE (Rechenfehler)"},
    {SIGABRT, "SIGABRT (Programmabbruch)"},
};

void write_text(const char* text) {
    // Best effort: a short write while the process dies is not worth handling.
    [[maybe_unused]] const ssize_t written = write(fault_fd, text, std::strlen(text));
}

void on_fatal_signal(int number) {
    const char* name = "unbekanntes Signal";
    for (const FatalSignal& fatal : FATAL_SIGNALS) {
        if (fatal.number == number) {
            name = fatal.name;
        }
    }
    write_text("\n");
    write_text(fault_report_heading());
    write_text("Schwerer Fehler: ");
    write_text(name);
    write_text("\nAufrufstapel des abstürzenden Threads (letzter Aufruf zuerst):\n");
    void* frames[128];
    const int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, fault_fd);
    fsync(fault_fd);

    std::signal(number, SIG_DFL);
    std::raise(number);
}

}  // namespace

bool enable_fault_reporter(int fd, std::string& error) {
    fault_fd = fd;
    // backtrace() loads its unwinder on first use, which is not safe inside a signal handler.
    void* warm_up[1];
    backtrace(warm_up, 1);

    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    if (sigaltstack(&stack, nullptr) != 0) {
        error = std::string("sigaltstack: ") + std::strerror(errno);
        return false;
    }
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    for (const FatalSignal& fatal : FATAL_SIGNALS) {
        if (sigaction(fatal.number, &action, nullptr) != 0) {
            error = std::string("sigaction: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace kolvaro::diagnostics
