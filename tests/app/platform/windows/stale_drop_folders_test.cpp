// Windows only, under Wine: a drop folder whose process is gone is removed at the next start; one
// of a running process, or without a lock, stays.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/drop/stale_drop_folders.hpp"

namespace fs = std::filesystem;
using namespace kolvaro::app;

namespace {

// The id of a process that has ended.
unsigned long ended_process_id() {
    wchar_t command[] = L"cmd.exe /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
        return 0;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

fs::path folder(const fs::path& base, const std::string& name, const std::string* lock) {
    const fs::path path = base / name;
    fs::create_directories(path / "unterordner");
    std::ofstream(path / "unterordner" / "rechnung.pdf") << "%PDF";
    if (lock != nullptr) {
        std::ofstream(path / FOLDER_LOCK) << *lock;
    }
    return path;
}

TEST(StaleDropFolders, OnlyThoseOfEndedProcessesGo) {
    const unsigned long ended = ended_process_id();
    ASSERT_NE(ended, 0u);
    EXPECT_FALSE(process_is_running(ended));
    EXPECT_TRUE(process_is_running(current_process_id()));

    const fs::path base = fs::temp_directory_path() / ("kolvaro-stale-" + std::to_string(current_process_id()));
    fs::remove_all(base);
    const std::string gone = std::to_string(ended);
    const std::string alive = std::to_string(current_process_id());
    const fs::path stale = folder(base, "Kolvaro-Outlook-abgest", &gone);
    const fs::path running = folder(base, "Kolvaro-Outlook-laeuft", &alive);
    const fs::path unlocked = folder(base, "Kolvaro-Outlook-ohnesp", nullptr);
    const fs::path other = folder(base, "Anderes-Programm", &gone);

    EXPECT_EQ(remove_stale_folders(base, DROP_FOLDER_PREFIX), 1u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running / "unterordner" / "rechnung.pdf"));
    EXPECT_TRUE(fs::exists(unlocked / "unterordner" / "rechnung.pdf"));
    EXPECT_TRUE(fs::exists(other / "unterordner" / "rechnung.pdf"));

    ASSERT_TRUE(write_folder_lock(unlocked));
    std::ifstream in(unlocked / FOLDER_LOCK);
    std::string written;
    std::getline(in, written);
    EXPECT_EQ(written, alive);
    in.close();
    fs::remove_all(base);
}

}  // namespace
