#include "common/file_target.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace kolvaro {
namespace {

namespace fs = std::filesystem;

class FileTarget : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kolvaro-target-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FileTarget, MissingAndRegularFilesMayBeWritten) {
    EXPECT_EQ(unwritable_target_reason(dir_ / "neu.pdf"), "");
    std::ofstream(dir_ / "alt.pdf") << "x";
    EXPECT_EQ(unwritable_target_reason(dir_ / "alt.pdf"), "");
    fs::create_symlink(dir_ / "alt.pdf", dir_ / "link.pdf");
    EXPECT_EQ(unwritable_target_reason(dir_ / "link.pdf"), "");
}

TEST_F(FileTarget, FoldersFifosAndLinksToThemAreRefused) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "pipe", dir_ / "link");
    const std::string refused =
        "Das Ziel ist keine gewöhnliche Datei, sondern ein Gerät, eine Pipe oder ein Socket; es wird nicht ersetzt.";
    EXPECT_EQ(unwritable_target_reason(dir_ / "pipe"), refused);
    EXPECT_EQ(unwritable_target_reason(dir_ / "link"), refused);
    EXPECT_EQ(unwritable_target_reason(dir_), "Das Ziel ist ein Ordner.");
    // Only asked, never opened: a device is judged by its kind.
    EXPECT_EQ(unwritable_target_reason("/dev/null"), refused);
}

TEST(WriteFailureReason, GermanForWhatWritingMeets) {
    EXPECT_EQ(write_failure_reason(ENOSPC), "Auf dem Datenträger ist kein Platz mehr.");
    EXPECT_EQ(write_failure_reason(EACCES), "Keine Schreibberechtigung.");
    EXPECT_EQ(write_failure_reason(EISDIR), "Das Ziel ist ein Ordner.");
    EXPECT_EQ(write_failure_reason(12345), "Schreibfehler (Fehlercode 12345).");
}

TEST(FailureReasons, ReadingWritingAndTheRestInGerman) {
    EXPECT_EQ(read_failure_reason(EACCES), "Keine Leseberechtigung.");
    EXPECT_EQ(write_failure_reason(EACCES), "Keine Schreibberechtigung.");
    EXPECT_EQ(system_failure_reason(EACCES), "Zugriff verweigert.");
    EXPECT_EQ(read_failure_reason(EIO), "Ein Ein- oder Ausgabefehler des Datenträgers.");
    EXPECT_EQ(read_failure_reason(12345), "Lesefehler (Fehlercode 12345).");
    EXPECT_EQ(error_number(std::make_error_code(std::errc::permission_denied)), EACCES);
    EXPECT_EQ(error_number(std::error_code()), 0);
}

// The reading of an invoice that the system refuses (root reads anything, so it is skipped there).
TEST_F(FileTarget, AnUnreadableFileIsNamedInGerman) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    std::ofstream(dir_ / "x") << "x";
    fs::permissions(dir_ / "x", fs::perms::none);
    std::ifstream in(dir_ / "x");
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(read_failure_reason(errno), "Keine Leseberechtigung.");
}

}  // namespace
}  // namespace kolvaro
