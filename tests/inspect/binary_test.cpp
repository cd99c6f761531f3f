// Runs the built kolvaro-inspect as a process: exit status, stdout and stderr as a shell sees them.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "inspect_test_support.hpp"

namespace kolvaro::inspect {
namespace {

using test::EXAMPLES_DIR;
using test::Outcome;
using test::TempDir;
namespace fs = std::filesystem;

// Single quotes for the shell; a quote inside becomes '\''.
std::string quoted(const std::string& arg) {
    std::string q(1, '\'');
    for (char ch : arg) {
        if (ch == '\'')
            q.append("'\\''");
        else
            q.push_back(ch);
    }
    q.push_back('\'');
    return q;
}

Outcome run_binary(const std::vector<std::string>& args) {
    TempDir dir;
    std::string command = quoted(KOLVARO_INSPECT_BINARY);
    for (const auto& arg : args) command.append(" ").append(quoted(arg));
    command.append(" >").append(quoted((dir.path() / "out").string()));
    command.append(" 2>").append(quoted((dir.path() / "err").string()));
    const int raw = std::system(command.c_str());
    Outcome p;
    p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1000 - raw;  // a signal shows as negative
    p.out = test::read_bytes(dir.path() / "out");
    p.err = test::read_bytes(dir.path() / "err");
    return p;
}

TEST(Binary, DescribesTheThreeExamples) {
    const Outcome p = run_binary({(EXAMPLES_DIR / "rechnung-cii.xml").string(),
                                  (EXAMPLES_DIR / "rechnung-ubl.xml").string(),
                                  (EXAMPLES_DIR / "rechnung-zugferd.pdf").string()});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    const auto lines = test::json_lines<nlohmann::json>(p.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["format"], "XRechnung (CII)");
    EXPECT_EQ(lines[1]["format"], "XRechnung / UBL-Rechnung");
    EXPECT_EQ(lines[2]["attachments"][0]["name"], "factur-x.xml");
    // UTF-8 as is, never \u escapes.
    EXPECT_EQ(p.out.find("\\u"), std::string::npos);
}

TEST(Binary, UnreadableFileGivesErrorObjectAndStatusOne) {
    TempDir dir;
    const auto bad = dir.file("rechnung.xml", "");
    const Outcome p = run_binary({bad.string(), (EXAMPLES_DIR / "rechnung-cii.xml").string()});
    EXPECT_EQ(p.status, 1);
    const auto lines = test::json_lines<nlohmann::json>(p.out);
    ASSERT_EQ(lines.size(), 2u) << p.out;
    EXPECT_EQ(lines[0], (nlohmann::json{{"source_path", bad.string()},
                                        {"error", "Die XML-Datei ist leer."}}));
    EXPECT_EQ(lines[1]["has_xml"], true);
}

TEST(Binary, ExtractsEmbeddedXmlToStandardOutputByteForByte) {
    const auto pdf = EXAMPLES_DIR / "rechnung-zugferd.pdf";
    const Outcome p = run_binary({"--extract-xml", "-", pdf.string()});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.out, test::embedded_bytes(pdf, "factur-x.xml"));
}

TEST(Binary, ExtractFailureGoesToStandardErrorWithStatusOne) {
    TempDir dir;
    const auto pdf = dir.file("ohne.pdf", test::blank_pdf());
    const Outcome p = run_binary({"--extract-xml", (dir.path() / "x.xml").string(), pdf.string()});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "Die Datei enthält keine Rechnungs-XML:\n" +
                         fs::canonical(pdf).string() + "\n");
}

TEST(Binary, HelpIsGermanAndSucceeds) {
    const Outcome p = run_binary({"--help"});
    EXPECT_EQ(p.status, 0);
    EXPECT_NE(p.out.find("Rückgabewert"), std::string::npos);
}

TEST(Binary, NoArgumentsIsAUsageError) {
    const Outcome p = run_binary({});
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find("kolvaro-inspect --help"), std::string::npos);
}

}  // namespace
}  // namespace kolvaro::inspect
