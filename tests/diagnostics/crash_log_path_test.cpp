// Windows only: the log folder follows %LOCALAPPDATA% and falls back to the temporary directory.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/error.hpp"
#include "diagnostics/crash_log.hpp"

namespace fs = std::filesystem;
using kolvaro::diagnostics::crash_diagnostic_path;
using kolvaro::diagnostics::log_directory;

namespace {

fs::path temp_dir() {
    return fs::temp_directory_path();
}

// Restores %LOCALAPPDATA% in the C runtime's environment, where the folder rule reads it.
class LocalAppData : public ::testing::Test {
protected:
    void SetUp() override {
        const wchar_t* old = _wgetenv(L"LOCALAPPDATA");
        had_ = old != nullptr;
        if (had_) {
            old_ = old;
        }
    }
    void TearDown() override { _wputenv_s(L"LOCALAPPDATA", had_ ? old_.c_str() : L""); }
    bool had_ = false;
    std::wstring old_;
};

TEST_F(LocalAppData, TheCrashLogLiesInKolvaroUnderIt) {
    ASSERT_EQ(_wputenv_s(L"LOCALAPPDATA", L"C:\\Users\\Prüfer\\AppData\\Local"), 0);
    EXPECT_EQ(crash_diagnostic_path(), fs::path(L"C:\\Users\\Prüfer\\AppData\\Local\\Kolvaro\\Absturz-Protokoll.txt"));
}

TEST_F(LocalAppData, WithoutItTheTemporaryDirectoryIsUsed) {
    // Setting an empty value removes the variable from the C runtime's environment.
    ASSERT_EQ(_wputenv_s(L"LOCALAPPDATA", L""), 0);
    ASSERT_EQ(_wgetenv(L"LOCALAPPDATA"), nullptr);
    EXPECT_EQ(log_directory(), temp_dir() / "Kolvaro");
    EXPECT_EQ(crash_diagnostic_path(), temp_dir() / "Kolvaro" / "Absturz-Protokoll.txt");
}

// Runs only in the child that SetIsEmptyInTheChild starts, with LOCALAPPDATA set to "".
TEST(EmptyLocalAppDataChild, UsesTheTemporaryDirectory) {
    if (_wgetenv(L"KOLVARO_EMPTY_LOCALAPPDATA_CHILD") == nullptr) {
        GTEST_SKIP() << "runs in the child process only";
    }
    const wchar_t* value = _wgetenv(L"LOCALAPPDATA");
    ASSERT_NE(value, nullptr) << "the variable was dropped, not kept empty";
    ASSERT_EQ(std::wstring(value), L"");
    EXPECT_EQ(crash_diagnostic_path(), temp_dir() / "Kolvaro" / "Absturz-Protokoll.txt");
}

TEST(EmptyLocalAppData, SetButEmptyMeansTheTemporaryDirectory) {
    // The C runtime cannot hold an empty variable, so a child gets one in its environment block.
    std::wstring block;
    for (const wchar_t* entry = GetEnvironmentStringsW(); *entry != L'\0'; entry += wcslen(entry) + 1) {
        if (_wcsnicmp(entry, L"LOCALAPPDATA=", 13) != 0) {
            block.append(entry).push_back(L'\0');
        }
    }
    block.append(L"LOCALAPPDATA=").push_back(L'\0');
    block.append(L"KOLVARO_EMPTY_LOCALAPPDATA_CHILD=1").push_back(L'\0');
    block.push_back(L'\0');
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = std::wstring(L"\"") + self + L"\" --gtest_filter=EmptyLocalAppDataChild.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                               nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 1;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exit_code, 0u) << "the child's test failed; its output is above";
}

// Runs only in the child that AbortAfterTwoEntriesKeepsAllThree starts: two entries through
// handles of their own, then the fault reporter's report through the crash log's handle.
TEST(CrashLogChild, WritesTwoEntriesThenAborts) {
    if (_wgetenv(L"KOLVARO_CRASH_LOG_CHILD") == nullptr) {
        GTEST_SKIP() << "runs in the child process only";
    }
    kolvaro::diagnostics::install_crash_logging();
    kolvaro::diagnostics::append_exception_log("Lesefehler beim Öffnen",
                                               std::make_exception_ptr(kolvaro::Error("erster Eintrag")));
    kolvaro::diagnostics::append_exception_log("Unbehandelter Programmfehler",
                                               std::make_exception_ptr(kolvaro::Error("zweiter Eintrag")));
    std::abort();
}

// The fault reporter writes with WriteFile on the handle the log was opened with; that handle's
// position is where its own last write ended, not where the entries written since then end.
TEST(CrashLog, AbortAfterTwoEntriesKeepsAllThree) {
    const fs::path base = temp_dir() / ("kolvaro-crash-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(base);
    fs::create_directories(base);
    std::wstring block;
    for (const wchar_t* entry = GetEnvironmentStringsW(); *entry != L'\0'; entry += wcslen(entry) + 1) {
        if (_wcsnicmp(entry, L"LOCALAPPDATA=", 13) != 0) {
            block.append(entry).push_back(L'\0');
        }
    }
    block.append(L"LOCALAPPDATA=" + base.wstring()).push_back(L'\0');
    block.append(L"KOLVARO_CRASH_LOG_CHILD=1").push_back(L'\0');
    block.push_back(L'\0');
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = std::wstring(L"\"") + self + L"\" --gtest_filter=CrashLogChild.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                               nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_NE(exit_code, 0u);

    std::ifstream in(base / "Kolvaro" / "Absturz-Protokoll.txt", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A normal start writes nothing; the fault report opens with the program and its start.
    const auto heading = log.find("] Absturz von Kolvaro 1.6.0 (Zeit des Programmstarts)\r\n");
    const auto first = log.find("] Lesefehler beim Öffnen\r\n");
    const auto first_text = log.find("kolvaro::Error: erster Eintrag\r\n");
    const auto second = log.find("] Unbehandelter Programmfehler\r\n");
    const auto second_text = log.find("kolvaro::Error: zweiter Eintrag\r\n");
    const auto fault = log.find("Schwerer Fehler: Programmabbruch (abort)\r\n");
    EXPECT_EQ(log.find("\r\n["), 0u) << log;
    EXPECT_NE(heading, std::string::npos) << log;
    EXPECT_NE(first_text, std::string::npos) << log;
    EXPECT_NE(second_text, std::string::npos) << log;
    ASSERT_NE(fault, std::string::npos) << log;
    EXPECT_LT(first, second);
    EXPECT_LT(second, heading);
    EXPECT_LT(heading, fault);
    in.close();
    fs::remove_all(base);
}

TEST(ErrorStack, IsCapturedOnWindowsToo) {
    const kolvaro::Error error("x");
    EXPECT_FALSE(error.stack_frames().empty());
}

}  // namespace
