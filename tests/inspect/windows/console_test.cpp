// Windows only, under Wine: kolvaro-inspect's arguments arrive as UTF-8 whatever the code page,
// and with the program's manifest the ANSI code page is UTF-8, so that a file name outside any
// legacy code page opens from a std::string.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "text/utf.hpp"

namespace fs = std::filesystem;
using kolvaro::text::utf8_to_wide;

namespace {

// Runs the probe with this command line and returns its standard output.
std::string run_probe(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) {
        return "(keine Pipe)";
    }
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + std::wstring(KOLVARO_ARGUMENTS_PROBE) + L"\" " + arguments;
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(write);
    std::string out;
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            out.append(buffer, got);
        }
        WaitForSingleObject(process.hProcess, 10'000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        out = "(nicht gestartet)";
    }
    CloseHandle(read);
    std::string lines;
    for (const char c : out) {
        if (c != '\r') lines.push_back(c);
    }
    return lines;
}

}  // namespace

// Umlauts and the euro sign are in code page 1252, the Japanese and the emoji in none: only the
// wide command line carries them, and only a UTF-8 code page opens them from a std::string.
TEST(InspectConsole, ArgumentsArriveAsUtf8AndOpenAsPaths) {
    const fs::path dir = fs::temp_directory_path() / ("kolvaro-inspect-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    const std::string names[] = {"Rechnung äöü €.xml", "請求書.xml", "Beleg \xF0\x9F\x93\x84.pdf"};
    std::wstring arguments;
    std::string expected;
    for (const std::string& name : names) {
        const fs::path file = dir / utf8_to_wide(name);
        std::ofstream(file) << "<Invoice/>";
        const std::string utf8_path = kolvaro::text::wide_to_utf8(file.wstring());
        arguments += L"\"" + file.wstring() + L"\" ";
        expected += "lesbar " + utf8_path + "\n";
    }
    arguments += L"--format=json";
    expected += "fehlt --format=json\n";

    const std::string out = run_probe(arguments);
    fs::remove_all(dir);

    EXPECT_EQ(out, "ACP 65001\n" + expected) << "the manifest's activeCodePage is not in effect";
}
