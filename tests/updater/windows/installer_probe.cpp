// Stands in for a downloaded installer: writes the command line it was started with, in UTF-8,
// to the file named by KOLVARO_PROBE_OUT, so that the test sees exactly what the updater passed.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

int wmain() {
    const wchar_t* out = _wgetenv(L"KOLVARO_PROBE_OUT");
    if (out == nullptr || *out == L'\0') {
        return 2;
    }
    const wchar_t* line = GetCommandLineW();
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), size, nullptr, nullptr);
    std::ofstream(out, std::ios::binary) << text << '\n';
    return 0;
}
