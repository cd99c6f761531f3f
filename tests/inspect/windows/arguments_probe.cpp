// Stands in for kolvaro-inspect's main: takes its arguments and the console as the program does,
// then writes the process's ANSI code page and each argument on a line of its own, as UTF-8, to
// standard output, and opens each argument by the ANSI API, through which MSVC's std::filesystem
// turns a std::string into a path (mingw's libstdc++ takes another way, so it is not used here).
#include <windows.h>

#include <cstdio>
#include <string>

#include "inspect/console.hpp"

int main(int argc, char** argv) {
    kolvaro::inspect::use_utf8_console();
    std::printf("ACP %u\n", GetACP());
    for (const std::string& argument : kolvaro::inspect::utf8_arguments(argc, argv)) {
        const HANDLE file = CreateFileA(argument.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool opens = file != INVALID_HANDLE_VALUE;
        if (opens) {
            CloseHandle(file);
        }
        std::printf("%s %s\n", opens ? "lesbar" : "fehlt", argument.c_str());
    }
    return 0;
}
