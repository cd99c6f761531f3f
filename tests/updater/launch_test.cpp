// launch_installer with small scripts that report how they were started.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "test_support.hpp"
#include "updater/updater.hpp"

namespace kolvaro::updater {
namespace {

namespace fs = std::filesystem;

// Checks launch_installer from the outside, with shell scripts standing in for the installer. A
// script that runs writes to the fixture's marker file, and since it runs as another process,
// wait_for_file polls for that output. A launch that must fail is judged by its message: error_of
// turns an UpdateError into its text and a normal return into "(no error)", while other exception
// types pass through and fail the test.
std::string error_of(const auto& call) {
    try {
        call();
    } catch (const UpdateError& error) {
        return error.what();
    }
    return "(no error)";
}

// Waits (boundedly) for a file that another process writes and returns its content.
std::string wait_for_file(const fs::path& path) {
    // Up to 400 rounds of 50 ms give the other process about 20 seconds.
    for (int attempt = 0; attempt < 400; ++attempt) {
        if (fs::exists(path)) {
            std::string content = test::read_file(path);
            // The shell creates the file before echo fills it, so existence alone proves nothing;
            // the final newline marks the output as complete.
            if (!content.empty() && content.back() == '\n') {
                return content;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "(never written)";
}

class LaunchInstaller : public testing::Test {
protected:
    fs::path write_program(const std::string& name, const std::string& text, fs::perms perms) {
        const fs::path path = dir.path() / name;
        test::write_file(path, text);
        fs::permissions(path, perms);
        return path;
    }

    test::TempDir dir;
    // Built from dir, so it must stay declared after it.
    fs::path marker = dir.path() / "marker";
};

TEST_F(LaunchInstaller, StartsTheFileItselfWithTheUpdateSwitchAndNoneOfOurDescriptors) {
    // A descriptor that a careless library left inheritable.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // dup2 leaves close-on-exec off on the new descriptor, and the fixed number 57 is what the
    // script can look up under /proc/$$/fd.
    ASSERT_GE(::dup2(leaked, 57), 0);
    // The upper-case extension is deliberate: the launch must succeed for "Setup.EXE" too. The
    // script reports its argument count, so an extra argument would show as args=2.
    const fs::path program = write_program("Setup.EXE",
                                           "#!/bin/sh\n"
                                           "if [ -e /proc/$$/fd/57 ]; then fd=inherited; else fd=closed; fi\n"
                                           "echo \"args=$# $1 fd=$fd\" > '" +
                                               marker.string() + "'\n",
                                           fs::perms::owner_all);
    launch_installer(program);
    EXPECT_EQ(wait_for_file(marker), "args=1 " + std::string(INSTALLER_UPDATE_SWITCH) + " fd=closed\n");
    ::close(57);
    ::close(leaked);
}

TEST_F(LaunchInstaller, RefusesWhatIsNoExistingExe) {
    const fs::path deleted = write_program("gone.exe", "#!/bin/sh\n", fs::perms::owner_all);
    fs::remove(deleted);
    const fs::path script = write_program("setup.sh", "#!/bin/sh\n", fs::perms::owner_all);
    const fs::path folder = dir.path() / "folder.exe";
    fs::create_directory(folder);
    const fs::path bare = write_program(".exe", "#!/bin/sh\n", fs::perms::owner_all);
    // In order: a file that is gone, a wrong extension, a directory, a name that std::filesystem
    // treats as having no extension, and a path that was never created and ends in ".download".
    for (const fs::path& path : {deleted, script, folder, bare, dir.path() / "setup.exe.download"}) {
        EXPECT_EQ(error_of([&] { launch_installer(path); }),
                  "Die heruntergeladene Installationsdatei wurde nicht gefunden.")
            << path;
    }
}

TEST_F(LaunchInstaller, ReportsWhenTheSystemWillNotStartIt) {
    const std::string touch = "echo started > '" + marker.string() + "'\n";
    // Pairs a program that exists and is named .exe with the reason expected at the end of the
    // message: the first lacks the execute bit, the second has it but no format the kernel can
    // run.
    struct Case {
        fs::path program;
        const char* reason;
    };
    // Shell text without "#!" would run only through a shell, which is never asked.
    const Case cases[] = {
        {write_program("not-runnable.exe", "#!/bin/sh\n" + touch, fs::perms::owner_read), "Keine Berechtigung."},
        {write_program("shell-text.exe", touch, fs::perms::owner_all), "Kein ausführbares Programm."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of([&] { launch_installer(c.program); }),
                  std::string("Das Installationsprogramm konnte nicht gestartet werden: ") + c.reason);
    }
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace kolvaro::updater
