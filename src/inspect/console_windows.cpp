#include "inspect/console.hpp"

#include <windows.h>
#include <shellapi.h>

#include "text/utf.hpp"

namespace kolvaro::inspect {

std::vector<std::string> utf8_arguments(int /*argc*/, char** /*argv*/) {
    // argv is in the ANSI code page; the wide command line has every name as it was typed.
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(text::wide_to_utf8(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

void use_utf8_console() {
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace kolvaro::inspect
