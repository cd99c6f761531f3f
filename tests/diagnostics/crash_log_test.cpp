#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "common/error.hpp"
#include "diagnostics/crash_log.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;
using kolvaro::diagnostics::append_exception_log;
using kolvaro::diagnostics::crash_diagnostic_path;
using kolvaro::diagnostics::exception_report;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets a temporary directory of its own, so the log lands there.
class CrashLog : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        old_tmpdir_ = old != nullptr ? old : "";
        setenv("TMPDIR", temp_.c_str(), 1);
    }
    void TearDown() override {
        if (old_tmpdir_.empty()) {
            unsetenv("TMPDIR");
        } else {
            setenv("TMPDIR", old_tmpdir_.c_str(), 1);
        }
    }
    static int run_probe(const std::string& mode) {
        const std::string command = std::string(CRASH_LOG_PROBE) + " " + mode + " 2>/dev/null";
        return std::system(command.c_str());
    }
    fs::path log() const { return temp_ / "Kolvaro" / "Absturz-Protokoll.txt"; }

    kolvaro::test::TempDir dir_;
    const fs::path temp_ = dir_.path();
    std::string old_tmpdir_;
};

TEST_F(CrashLog, LivesInTheKolvaroFolderOfTheTemporaryDirectory) { EXPECT_EQ(crash_diagnostic_path(), log()); }

TEST_F(CrashLog, EveryStartAppendsAStartEntryAfterAnEmptyLine) {
    ASSERT_EQ(run_probe("start"), 0);
    ASSERT_EQ(run_probe("start"), 0);
    const std::string text = read_file(log());
    const std::regex entry(R"(\n\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Programmstart Kolvaro 1\.6\.0\n)");
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), entry), std::sregex_iterator()), 2)
        << text;
}

TEST_F(CrashLog, AFatalFaultWritesTheStackAndTheProcessStillDiesOfIt) {
    const int status = run_probe("segv");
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
    const auto outer = text.find(": Fenster konnte nicht erstellt werden\n");
    ASSERT_NE(label, std::string::npos) << text;
    ASSERT_NE(cause, std::string::npos) << text;
    ASSERT_NE(outer, std::string::npos) << text;
    EXPECT_LT(label, cause);
    EXPECT_LT(cause, outer);
    // Our own error carries the stack of its throw, outermost call first.
    const auto stack = text.find("Aufrufstapel", cause);
    EXPECT_LT(stack, outer);
    EXPECT_LT(text.find("main", stack), text.find("fail_with_cause", stack)) << text;
}

TEST_F(CrashLog, AppendedEntriesKeepEarlierOnesAndUseTheGivenTrace) {
    const std::vector<std::string> trace = {"innen", "aussen"};
    append_exception_log("Erster Eintrag", std::make_exception_ptr(std::logic_error("eins")));
    append_exception_log("Zweiter Eintrag", std::make_exception_ptr(std::logic_error("zwei")), &trace);
    const std::string text = read_file(log());
    EXPECT_EQ(text.rfind("\n[", 0), 0u) << "an entry begins with an empty line";
    EXPECT_LT(text.find("] Erster Eintrag\nstd::logic_error: eins\n"), text.find("\n\n[", 1));
    EXPECT_NE(text.find("] Zweiter Eintrag\nAufrufstapel (letzter Aufruf zuletzt):\n  aussen\n  innen\n"
                        "std::logic_error: zwei\n"),
              std::string::npos)
        << text;
}

TEST_F(CrashLog, AFolderThatCannotBeCreatedIsSilentlyIgnored) {
    std::ofstream(temp_ / "Kolvaro") << "eine Datei, kein Ordner";
    fs::path path;
    EXPECT_NO_THROW(path = append_exception_log("Eintrag", std::make_exception_ptr(std::runtime_error("x"))));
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
    EXPECT_EQ(exception_report(std::make_exception_ptr(42)), "Unbekannte Ausnahme\n");
}

}  // namespace
