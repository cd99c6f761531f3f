// Unhandled structured exceptions (access violations, stack overflows, …) and abort() write the
// faulting thread's stack onto the crash log's handle before the process ends.

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <io.h>
#include <string>

#include "diagnostics/crash_log.hpp"

namespace kolvaro::diagnostics {
namespace {

HANDLE fault_handle = INVALID_HANDLE_VALUE;

// The handle is the C runtime's; its position is where the runtime last wrote, while other
// handles (each exception entry opens its own) have added to the file since. Appending means
// seeking to the end before every write.
void write_text(const char* text) {
    LARGE_INTEGER none{};
    SetFilePointerEx(fault_handle, none, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(fault_handle, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

void write_stack() {
    write_text("Aufrufstapel des abstürzenden Threads (letzter Aufruf zuerst):\r\n");
    void* frames[62];
    const USHORT count = CaptureStackBackTrace(0, 62, frames, nullptr);
    for (USHORT i = 0; i < count; ++i) {
        char line[MAX_PATH + 64];
        char module_name[MAX_PATH] = "?";
        HMODULE module = nullptr;
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(frames[i]), &module)) {
            GetModuleFileNameA(module, module_name, MAX_PATH);
        }
        const auto offset = reinterpret_cast<const char*>(frames[i]) - reinterpret_cast<const char*>(module);
        std::snprintf(line, sizeof line, "  %s+0x%llx\r\n", module_name, static_cast<unsigned long long>(offset));
        write_text(line);
    }
    FlushFileBuffers(fault_handle);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    char line[96];
    write_text("\r\n");
    write_text(fault_report_heading());
    std::snprintf(line, sizeof line, "Schwerer Fehler: Ausnahme 0x%08lX\r\n",
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    write_text(line);
    write_stack();
    return EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int) {
    write_text("\r\n");
    write_text(fault_report_heading());
    write_text("Schwerer Fehler: Programmabbruch (abort)\r\n");
    write_stack();
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

}  // namespace

bool enable_fault_reporter(int fd, std::string& error) {
    fault_handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (fault_handle == INVALID_HANDLE_VALUE) {
        error = "_get_osfhandle: ungültiger Dateideskriptor";
        return false;
    }
    // Room on the faulting thread's stack to report a stack overflow.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    SetUnhandledExceptionFilter(on_unhandled_exception);
    std::signal(SIGABRT, on_abort);
    return true;
}

}  // namespace kolvaro::diagnostics
