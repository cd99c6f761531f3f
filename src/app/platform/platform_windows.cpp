#include "app/platform/platform.hpp"

#include <cstdio>
#include <string>

#include <QString>

#include <windows.h>
#include <shellapi.h>

#include "common/error.hpp"
#include "text/utf.hpp"

namespace kolvaro::app {
namespace {

// The system's own text for an error code, in the user's language.
std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer) {
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    return text.empty() ? "Fehlercode " + std::to_string(code) : kolvaro::text::wide_to_utf8(text);
}

}  // namespace

void enable_windows_dpi_awareness() {
    // shcore.dll exists from Windows 8.1 on; looked up at run time so that its absence is harmless.
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    if (!shcore) {
        return;
    }
    using GetAwareness = HRESULT(WINAPI*)(HANDLE, int*);
    using SetAwareness = HRESULT(WINAPI*)(int);
    const auto get_awareness =
        reinterpret_cast<GetAwareness>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetProcessDpiAwareness")));
    const auto set_awareness =
        reinterpret_cast<SetAwareness>(reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    int current = 0;  // PROCESS_DPI_UNAWARE
    if (get_awareness && set_awareness && SUCCEEDED(get_awareness(nullptr, &current)) && current == 0) {
        set_awareness(1);  // PROCESS_SYSTEM_DPI_AWARE
    }
    FreeLibrary(shcore);
}

QStringList command_line_arguments(int /*argc*/, char** /*argv*/) {
    QStringList arguments;
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 0; i < count; ++i) {
        arguments << QString::fromWCharArray(wide[i]);
    }
    LocalFree(wide);
    return arguments;
}

void attach_to_console_for_output() {
    // A program of the Windows subsystem starts without a console; a redirected stream is a file
    // or a pipe already and stays as it is.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* ignored = nullptr;
        freopen_s(&ignored, "CONOUT$", "w", stdout);
        freopen_s(&ignored, "CONOUT$", "w", stderr);
    }
    SetConsoleOutputCP(CP_UTF8);
}

void open_with_associated_program(const std::filesystem::path& path) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, nullptr, path.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) {
        return;
    }
    switch (result) {
        case SE_ERR_NOASSOC:
            throw Error("Für diesen Dateityp ist kein Programm zugeordnet.");
        case SE_ERR_ASSOCINCOMPLETE:
            throw Error("Die Zuordnung dieses Dateityps zu einem Programm ist unvollständig.");
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            throw Error("Die Datei wurde nicht gefunden.");
        case SE_ERR_ACCESSDENIED:
            throw Error("Der Zugriff auf die Datei wurde verweigert.");
        default:
            throw Error(system_message(GetLastError()));
    }
}

}  // namespace kolvaro::app
