/*
 * Tests the drop log through real files in a temporary folder: appending with and without a stamp,
 * a target that cannot be opened, and the log's location. The last test covers the text
 * error_detail makes of an exception. Files are read back byte for byte, so line ends count.
 */
#include "outlook_drop/drop_log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "diagnostics/log_files.hpp"
#include "outlook_drop/payloads.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;
using namespace kolvaro::outlook_drop;

namespace {

#if defined(_WIN32)
constexpr const char* LINE_END = "\r\n";
#else
constexpr const char* LINE_END = "\n";
#endif

// Binary mode keeps "\r\n" from being turned into "\n" on Windows, where LINE_END expects both
// characters.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DropLog : public ::testing::Test {
protected:
    kolvaro::test::TempDir temp_;
    // Initialised from temp_, so it has to be declared after it.
    const fs::path dir_ = temp_.path();
};

TEST_F(DropLog, AppendsStampedLinesAndCreatesMissingFolders) {
    const fs::path log = dir_ / "a" / "b" / DROP_LOG_FILE_NAME;
    append_drop_log(log, "Outlook-Drop empfangen; Dateiübernahme beginnt");
    append_drop_log(log, "[2024-01-02 03:04:05] schon gestempelt", false);
    const std::string text = read_file(log);
    // The first stamp is checked by its shape, as the time varies. The second line, appended with
    // false, may carry only the stamp it brought along.
    const std::regex expected(
        std::string(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Outlook-Drop empfangen; Dateiübernahme beginnt)") +
        LINE_END + R"(\[2024-01-02 03:04:05\] schon gestempelt)" + LINE_END + "$");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(DropLog, AnUnwritableLogIsIgnored) {
    // A folder where the file should be: opening fails, nothing is thrown.
    fs::create_directories(dir_ / DROP_LOG_FILE_NAME);
    append_drop_log(dir_ / DROP_LOG_FILE_NAME, "verloren");
    EXPECT_TRUE(fs::is_directory(dir_ / DROP_LOG_FILE_NAME));
}

TEST(DropLogPath, LiesBesideTheCrashLog) {
    const fs::path path = drop_log_path();
    EXPECT_EQ(path.filename(), "DragDrop-Protokoll.txt");
    EXPECT_EQ(path.parent_path(), kolvaro::diagnostics::log_directory());
}

TEST(ErrorDetail, NamesTheKindAndTheMessage) {
    EXPECT_EQ(error_detail(DropError("Der Outlook-Anhang ist größer als 100 MB.")),
              "kolvaro::outlook_drop::DropError: Der Outlook-Anhang ist größer als 100 MB.");
    EXPECT_EQ(error_detail(std::runtime_error("x")), "std::runtime_error: x");
}

}  // namespace
