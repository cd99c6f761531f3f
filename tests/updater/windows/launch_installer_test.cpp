// Windows only: the updater starts the verified installer through CreateProcessW with the quoted
// path and the update switch our installer takes, and nothing else.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "updater/updater.hpp"

namespace fs = std::filesystem;
using kolvaro::updater::INSTALLER_UPDATE_SWITCH;
using kolvaro::updater::launch_installer;
using kolvaro::updater::UpdateError;

namespace {

std::wstring from_utf8(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The probe's line once it is complete (it ends in a line break), waiting boundedly.
std::wstring read_when_written(const fs::path& path) {
    for (int attempt = 0; attempt < 400; ++attempt) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string content = text.str();
        if (!content.empty() && content.back() == '\n') {
            return from_utf8(content.substr(0, content.size() - 1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return L"(nie geschrieben)";
}

class LaunchInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kolvaro-launch-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        _wputenv_s(L"KOLVARO_PROBE_OUT", L"");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST_F(LaunchInstaller, PassesTheQuotedPathAndTheUpdateSwitch) {
    // A folder with a blank, as under "C:\Users\Erika Mustermann\AppData\Local\Temp".
    const fs::path folder = dir_ / L"Erika Mustermann";
    fs::create_directories(folder);
    const fs::path installer = folder / L"Kolvaro-Update-2.0.0-a1b2.EXE";
    fs::copy_file(KOLVARO_PROBE, installer);
    const fs::path out = dir_ / L"args.txt";
    // The child inherits the process environment, which _wputenv_s also sets.
    ASSERT_EQ(_wputenv_s(L"KOLVARO_PROBE_OUT", out.c_str()), 0);

    launch_installer(installer);

    const std::wstring expected = L"\"" + installer.wstring() + L"\" " +
                                  std::wstring(INSTALLER_UPDATE_SWITCH.begin(), INSTALLER_UPDATE_SWITCH.end());
    EXPECT_EQ(read_when_written(out), expected);
}

TEST_F(LaunchInstaller, RefusesAFileThatIsNoExe) {
    const fs::path msi = dir_ / L"Kolvaro-Update-2.0.0.msi";
    std::ofstream(msi) << "MSI";
    try {
        launch_installer(msi);
        FAIL() << "kein Fehler";
    } catch (const UpdateError& error) {
        EXPECT_STREQ(error.what(), "Die heruntergeladene Installationsdatei wurde nicht gefunden.");
    }
}

}  // namespace
