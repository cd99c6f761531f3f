#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "common/error.hpp"
#include "diagnostics/crash_log.hpp"
#include "outlook_drop/drop_log.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;
using kolvaro::diagnostics::append_exception_log;
using kolvaro::diagnostics::crash_diagnostic_path;
using kolvaro::diagnostics::exception_report;

namespace {

// A file that cannot be opened gives an empty string, so a log that was not written shows up as a
// failed search in the caller, not as an exception.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets an environment variable for the life of the object; null unsets it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied before the change below, because setenv and unsetenv may invalidate the
            // pointer that getenv returned.
            old_ = old;
        }
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty optional means the variable was not set before, which differs from set to an empty
    // text. Objects for the same name may be nested, since scopes unwind in reverse order and each
    // restores what it found.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// lstat reports on a link itself, not on its target. The mask drops the file type and keeps the
// permission bits: 0100600 becomes 0600. A path that does not exist gives 0, which equals none of
// the expected modes.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Each test gets a state folder of its own, so the log lands there.
class CrashLog : public ::testing::Test {
protected:
    // Returns the wait status of std::system, not the exit code: apart from a comparison with 0 it
    // has to be taken apart with WIFSIGNALED and WEXITSTATUS. The mode goes into the shell command
    // unquoted, so it must be a plain word.
    static int run_probe(const std::string& mode) {
        const std::string command = std::string(CRASH_LOG_PROBE) + " " + mode + " 2>/dev/null";
        return std::system(command.c_str());
    }
    fs::path folder() const { return temp_ / "kolvaro"; }
    fs::path log() const { return folder() / "Absturz-Protokoll.txt"; }
    void log_something() { append_exception_log("Eintrag", std::make_exception_ptr(std::runtime_error("x"))); }

    // The order of these three members matters: temp_ is read from dir_, and state_ from temp_.
    // Destruction runs backwards, so the environment is restored before dir_ goes.
    kolvaro::test::TempDir dir_;
    const fs::path temp_ = dir_.path();
    ScopedEnv state_{"XDG_STATE_HOME", temp_.c_str()};
};

// The logs hold the paths of opened files: they live in a folder of the user's own.
TEST_F(CrashLog, LivesInTheUsersStateFolder) {
    EXPECT_EQ(crash_diagnostic_path(), log());
    const fs::path home = temp_ / "heim";
    // HOME stays redirected until the test ends, because both fallbacks below are built from it.
    const ScopedEnv with_home("HOME", home.c_str());
    {
        const ScopedEnv unset("XDG_STATE_HOME", nullptr);
        EXPECT_EQ(kolvaro::diagnostics::log_directory(), home / ".local" / "state" / "kolvaro");
    }
    // A relative value is invalid by the XDG rules.
    const ScopedEnv relative("XDG_STATE_HOME", "state");
    EXPECT_EQ(kolvaro::diagnostics::log_directory(), home / ".local" / "state" / "kolvaro");
}

TEST_F(CrashLog, TheFolderIsOwnerOnlyAndSoAreTheFiles) {
    // With this mask, files asked for as 0666 would end as 0644 and folders asked for as 0777 as
    // 0755. The 0600 and 0700 expected below therefore cannot come from the mask.
    const mode_t old_mask = umask(022);
    log_something();
    kolvaro::outlook_drop::append_drop_log(kolvaro::outlook_drop::drop_log_path(), "Zeile");
    umask(old_mask);
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(log()), 0600u);
    EXPECT_EQ(mode_of(folder() / "DragDrop-Protokoll.txt"), 0600u);
    // A folder of ours that is open to others is closed before a log is written into it.
    fs::remove_all(folder());
    ASSERT_EQ(mkdir(folder().c_str(), 0755), 0);
    log_something();
    EXPECT_EQ(mode_of(folder()), 0700u);
}

// A link planted where a log or its folder should be is never followed: a crafted file name
// would otherwise write a line of its choosing into another file of the user.
TEST_F(CrashLog, APlantedLinkIsNeverFollowed) {
    const fs::path victim = temp_ / "opfer.txt";
    std::ofstream(victim) << "unverändert";
    fs::create_directory(folder());
    // Owner-only access leaves the two links as the one unusual thing here, so it is the opening
    // of the log files that is tested, not the check of the folder.
    fs::permissions(folder(), fs::perms::owner_all, fs::perm_options::replace);
    fs::create_symlink(victim, log());
    fs::create_symlink(victim, folder() / "DragDrop-Protokoll.txt");
    log_something();
    kolvaro::outlook_drop::append_drop_log(kolvaro::outlook_drop::drop_log_path(), "fremde Zeile");
    EXPECT_EQ(read_file(victim), "unverändert");

    const fs::path elsewhere = temp_ / "anderswo";
    fs::create_directory(elsewhere);
    // remove_all deletes the links themselves and leaves their target alone. The second half then
    // makes the folder the link, while the log name inside it is free.
    fs::remove_all(folder());
    fs::create_directory_symlink(elsewhere, folder());
    log_something();
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(CrashLog, AFolderOfAnotherUserIsNotUsed) {
    fs::create_directory(folder());
    fs::permissions(folder(), fs::perms::owner_all, fs::perm_options::replace);
    if (chown(folder().c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "giving a folder away needs root";
    }
    // Root could write here whoever owns the folder, so finding it empty shows that the owner was
    // checked, not that the system denied the write.
    log_something();
    EXPECT_TRUE(fs::is_empty(folder()));
}

// A log that grows by a line at every start says nothing and fills up over the years.
TEST_F(CrashLog, ANormalStartWritesNothing) {
    ASSERT_EQ(run_probe("start"), 0);
    ASSERT_EQ(run_probe("start"), 0);
    EXPECT_EQ(read_file(log()), "");
}

// The fault reporter cannot read the clock: its report names the program and when it started.
TEST_F(CrashLog, AFaultReportBeginsWithTheProgramAndItsStart) {
    run_probe("segv");
    const std::string text = read_file(log());
    const std::regex heading(
        R"(^\n\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Absturz von Kolvaro 1\.6\.0 \(Zeit des Programmstarts\)\nSchwerer Fehler: SIGSEGV)");
    EXPECT_TRUE(std::regex_search(text, heading)) << text;
}

// At about 1 MB the log is moved aside when it is next opened: the current file and one older
// copy, whatever the number of turns.
TEST_F(CrashLog, ALargeLogIsRotatedKeepingOneOldCopy) {
    const fs::path old = folder() / "Absturz-Protokoll.1.txt";
    EXPECT_EQ(kolvaro::diagnostics::previous_log_path(log()), old);
    log_something();
    const std::string small = read_file(log());
    log_something();
    EXPECT_FALSE(fs::exists(old)) << "a small log stays as it is";
    EXPECT_EQ(read_file(log()).substr(0, small.size()), small);

    for (const char fill : {'a', 'b'}) {
        std::ofstream(log(), std::ios::binary | std::ios::trunc)
            << std::string(kolvaro::diagnostics::MAX_LOG_BYTES, fill);
        log_something();
        EXPECT_EQ(read_file(old), std::string(kolvaro::diagnostics::MAX_LOG_BYTES, fill));
        const std::string current = read_file(log());
        EXPECT_LT(current.size(), 1000u);
        EXPECT_NE(current.find("] Eintrag\n"), std::string::npos) << current;
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder())) {
        ++files;
    }
    EXPECT_EQ(files, 2u);
    // Just below the limit nothing moves.
    fs::remove(old);
    std::ofstream(log(), std::ios::binary | std::ios::trunc)
        << std::string(kolvaro::diagnostics::MAX_LOG_BYTES - 1, 'c');
    log_something();
    EXPECT_FALSE(fs::exists(old));
}

// A link put where the log would be moved is moved, not followed: nothing outside the folder
// changes.
TEST_F(CrashLog, RotationNeverFollowsALink) {
    const fs::path outside = temp_ / "fremd.txt";
    std::ofstream(outside, std::ios::binary) << std::string(kolvaro::diagnostics::MAX_LOG_BYTES, 'x');
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms::owner_all, fs::perm_options::replace);
    fs::create_symlink(outside, log());
    log_something();
    EXPECT_EQ(fs::file_size(outside), kolvaro::diagnostics::MAX_LOG_BYTES);
    EXPECT_FALSE(fs::exists(folder() / "Absturz-Protokoll.1.txt"));
}

TEST_F(CrashLog, AFatalFaultWritesTheStackAndTheProcessStillDiesOfIt) {
    const int status = run_probe("segv");
    // Depending on whether the shell replaces itself with the probe or waits for it, the signal
    // arrives as such or as an exit code of 128 plus its number. Both count as dying of the fault.
    EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0);
    const std::string text = read_file(log());
    EXPECT_NE(text.find("Schwerer Fehler: SIGSEGV"), std::string::npos) << text;
    EXPECT_NE(text.find("crash_log_probe"), std::string::npos) << "no frame of the probe in:\n" << text;
}

TEST_F(CrashLog, AnExceptionEscapingMainIsLoggedWithItsCauseFirst) {
    run_probe("throw");
    const std::string text = read_file(log());
    const auto label = text.find("] Unbehandelter Programmfehler\n");
    const auto cause = text.find("std::runtime_error: Ursache im Kern\n");
    // std::throw_with_nested throws an unspecified type derived from the given one, so the search
    // starts at the colon and leaves the type name open.
    const auto outer = text.find(": Fenster konnte nicht erstellt werden\n");
    ASSERT_NE(label, std::string::npos) << text;
    ASSERT_NE(cause, std::string::npos) << text;
    ASSERT_NE(outer, std::string::npos) << text;
    EXPECT_LT(label, cause);
    EXPECT_LT(cause, outer);
    // Our own error carries the stack of its throw, outermost call first.
    const auto stack = text.find("Aufrufstapel", cause);
    // The search began at the cause, so this places the stack between cause and outer message.
    // npos is the largest value, hence a stack that is not there fails as well.
    EXPECT_LT(stack, outer);
    EXPECT_LT(text.find("main", stack), text.find("fail_with_cause", stack)) << text;
}

TEST_F(CrashLog, AppendedEntriesKeepEarlierOnesAndUseTheGivenTrace) {
    // The trace is handed over innermost call first and written the other way round, so "aussen"
    // comes before "innen" in the text expected below.
    const std::vector<std::string> trace = {"innen", "aussen"};
    append_exception_log("Erster Eintrag", std::make_exception_ptr(std::logic_error("eins")));
    append_exception_log("Zweiter Eintrag", std::make_exception_ptr(std::logic_error("zwei")), &trace);
    const std::string text = read_file(log());
    EXPECT_EQ(text.rfind("\n[", 0), 0u) << "an entry begins with an empty line";
    // Without a given trace the exception line follows its label directly. The newline that ends
    // the first entry and the empty line that opens the second make up the searched "\n\n[", the
    // border between the two.
    EXPECT_LT(text.find("] Erster Eintrag\nstd::logic_error: eins\n"), text.find("\n\n[", 1));
    EXPECT_NE(text.find("] Zweiter Eintrag\nAufrufstapel (letzter Aufruf zuletzt):\n  aussen\n  innen\n"
                        "std::logic_error: zwei\n"),
              std::string::npos)
        << text;
}

TEST_F(CrashLog, AFolderThatCannotBeCreatedIsSilentlyIgnored) {
    // A regular file under the folder's name makes creating the folder fail even for root, which
    // withdrawn permissions would not.
    std::ofstream(temp_ / "kolvaro") << "eine Datei, kein Ordner";
    fs::path path;
    EXPECT_NO_THROW(path = append_exception_log("Eintrag", std::make_exception_ptr(std::runtime_error("x"))));
    // The path is returned even though nothing was written, so callers must not take it as proof
    // that an entry exists.
    EXPECT_EQ(path, log());
    EXPECT_NO_THROW(kolvaro::diagnostics::install_crash_logging());
}

TEST(ExceptionReport, NamesTypeAndMessageOfEveryLinkOfTheChainCauseFirst) {
    std::exception_ptr chain;
    try {
        try {
            throw std::out_of_range("innen");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("aussen"));
        }
    } catch (...) {
        chain = std::current_exception();
    }
    const std::string report = exception_report(chain);
    ASSERT_NE(report.find("std::out_of_range: innen\n"), std::string::npos) << report;
    EXPECT_LT(report.find("std::out_of_range: innen"), report.find(": aussen\n"));
    // An int is no std::exception and has no message to ask for, so a fixed text stands in for
    // type and message.
    EXPECT_EQ(exception_report(std::make_exception_ptr(42)), "Unbekannte Ausnahme\n");
}

}  // namespace
