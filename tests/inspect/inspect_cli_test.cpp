#include "inspect/inspect_cli.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/version.hpp"
#include "inspect/describe.hpp"
#include "inspect_test_support.hpp"

namespace kolvaro::inspect {
namespace {

using test::EXAMPLES_DIR;
using test::invoke;
using test::json_lines;
using test::Outcome;
using test::TempDir;
namespace fs = std::filesystem;

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out_part;  // expected in stdout, or null for empty stdout
    const char* err_part;  // expected in stderr, or null for empty stderr
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, StatusAndTexts) {
    const UsageCase& c = GetParam();
    const Outcome r = invoke(c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.out_part) {
        EXPECT_NE(r.out.find(c.out_part), std::string::npos) << r.out;
    } else {
        EXPECT_EQ(r.out, "");
    }
    if (c.err_part) {
        EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, Usage,
    ::testing::Values(
        UsageCase{"NoArguments", {}, EXIT_USAGE, nullptr, "Bitte mindestens eine"},
        UsageCase{"Help", {"--help"}, EXIT_ALL_READ, "--extract-xml ZIEL DATEI", nullptr},
        UsageCase{"ShortHelp", {"-h"}, EXIT_ALL_READ, "Aufruf:", nullptr},
        UsageCase{"Version", {"--version"}, EXIT_ALL_READ, "kolvaro-inspect ", nullptr},
        UsageCase{"UnknownOption", {"--yaml", "a.xml"}, EXIT_USAGE, nullptr, "Unbekannte Option: --yaml"},
        UsageCase{"HelpAfterFile", {"a.xml", "--help"}, EXIT_USAGE, nullptr, "gehört an den Anfang"},
        UsageCase{
            "ExtractWithoutFile", {"--extract-xml", "out.xml"}, EXIT_USAGE, nullptr, "genau ein Ziel und eine Datei"},
        UsageCase{"ExtractWithTwoFiles",
                  {"--extract-xml", "out.xml", "a.xml", "b.xml"},
                  EXIT_USAGE,
                  nullptr,
                  "genau ein Ziel und eine Datei"},
        UsageCase{"OnlyDoubleDash", {"--"}, EXIT_USAGE, nullptr, "Bitte mindestens eine"},
        // After "--" everything is a file, even a name that looks like an option.
        UsageCase{
            "DoubleDashThenOptionName", {"--", "--help"}, EXIT_SOME_FAILED, "\"source_path\":\"--help\"", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Version, IsTheOneOfTheBuild) {
    const Outcome r = invoke({"--version"});
    EXPECT_EQ(r.out, std::string("kolvaro-inspect ") + APP_VERSION + "\n");
}

TEST(Describe, OneLinePerFileInArgumentOrderAndStatusOneWhenAnyFailed) {
    const std::string cii = (EXAMPLES_DIR / "rechnung-cii.xml").string();
    const std::string pdf = (EXAMPLES_DIR / "rechnung-zugferd.pdf").string();
    const Outcome r = invoke({cii, "gibt-es-nicht.pdf", pdf});
    EXPECT_EQ(r.status, EXIT_SOME_FAILED);
    EXPECT_EQ(r.err, "");
    const auto lines = json_lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0]["format"], "XRechnung (CII)");
    EXPECT_EQ(lines[1]["source_path"], "gibt-es-nicht.pdf");
    EXPECT_EQ(lines[1]["error"],
              "Die Datei wurde nicht gefunden:\n" + path_text(fs::weakly_canonical(fs::absolute("gibt-es-nicht.pdf"))));
    EXPECT_EQ(lines[2]["xml_name"], "factur-x.xml");
}

TEST(Describe, StatusZeroWhenEveryFileWasRead) {
    const Outcome r =
        invoke({(EXAMPLES_DIR / "rechnung-ubl.xml").string(), (EXAMPLES_DIR / "rechnung-ubl.xml").string()});
    EXPECT_EQ(r.status, EXIT_ALL_READ);
    EXPECT_EQ(json_lines(r.out).size(), 2u);
}

TEST(Describe, PdfWithoutXmlIsReadNotFailed) {
    TempDir dir;
    const auto pdf = dir.file("bild.pdf", test::blank_pdf({{"foto.png", "\x89PNG"}}));
    const Outcome r = invoke({pdf.string()});
    EXPECT_EQ(r.status, EXIT_ALL_READ);
    EXPECT_EQ(json_lines(r.out).at(0)["has_xml"], false);
}

// --extract-xml ---------------------------------------------------------------------------

TEST(ExtractXml, WritesTheEmbeddedXmlByteForByte) {
    TempDir dir;
    const auto pdf = EXAMPLES_DIR / "rechnung-zugferd.pdf";
    const auto target = dir.path() / "factur-x.xml";
    const Outcome r = invoke({"--extract-xml", target.string(), pdf.string()});
    EXPECT_EQ(r.status, EXIT_ALL_READ) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string expected = test::embedded_bytes(pdf, "factur-x.xml");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(test::read_bytes(target), expected);
}

TEST(ExtractXml, KeepsByteOrderMarkAndUtf16AsStored) {
    TempDir dir;
    // "<Invoice/>" in UTF-16LE with its mark: any re-encoding would change these bytes.
    const std::string utf16("\xFF\xFE<\0I\0n\0v\0o\0i\0c\0e\0/\0>\0", 22);
    const auto pdf = dir.file("utf16.pdf", test::blank_pdf({{"invoice.xml", utf16}}));
    const auto target = dir.path() / "out.xml";
    const Outcome r = invoke({"--extract-xml", target.string(), pdf.string()});
    ASSERT_EQ(r.status, EXIT_ALL_READ) << r.err;
    EXPECT_EQ(test::read_bytes(target), utf16);
}

TEST(ExtractXml, StandaloneXmlIsCopiedUnchangedAndReplacesAnEarlierFile) {
    TempDir dir;
    const auto source = EXAMPLES_DIR / "rechnung-ubl.xml";
    const auto target = dir.file("alt.xml", std::string(100000, 'x'));
    const Outcome r = invoke({"--extract-xml", target.string(), source.string()});
    EXPECT_EQ(r.status, EXIT_ALL_READ) << r.err;
    EXPECT_EQ(test::read_bytes(target), test::read_bytes(source));
}

TEST(ExtractXml, DashWritesToStandardOutput) {
    const auto source = EXAMPLES_DIR / "rechnung-cii.xml";
    const Outcome r = invoke({"--extract-xml", "-", source.string()});
    EXPECT_EQ(r.status, EXIT_ALL_READ);
    EXPECT_EQ(r.out, test::read_bytes(source));
}

struct ExtractFailure {
    const char* name;
    const char* message_part;
};

void PrintTo(const ExtractFailure& c, std::ostream* os) {
    *os << c.name;
}

class ExtractFails : public ::testing::TestWithParam<ExtractFailure> {};

// Each case: status 1, the German message on stderr, nothing on stdout, no file written.
TEST_P(ExtractFails, WithGermanMessage) {
    const std::string which = GetParam().name;
    TempDir dir;
    fs::path source = EXAMPLES_DIR / "rechnung-cii.xml";
    fs::path target = dir.path() / "out.xml";
    if (which == "MissingFile") source = dir.path() / "fehlt.pdf";
    if (which == "Malformed") source = dir.file("kaputt.xml", "<a><b></a>");
    if (which == "NoInvoiceXml") source = dir.file("ohne.pdf", test::blank_pdf({{"notiz.txt", "kein XML"}}));
    if (which == "UnwritableTarget") target = dir.path() / "kein-ordner" / "out.xml";

    const Outcome r = invoke({"--extract-xml", target.string(), source.string()});
    EXPECT_EQ(r.status, EXIT_SOME_FAILED);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().message_part), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(target));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFails,
    ::testing::Values(ExtractFailure{"MissingFile", "Die Datei wurde nicht gefunden:\n"},
                      ExtractFailure{"Malformed", "Die XML-Datei ist nicht wohlgeformt: "},
                      ExtractFailure{"NoInvoiceXml", "Die Datei enthält keine Rechnungs-XML:\n"},
                      ExtractFailure{"UnwritableTarget",
                                     "Die XML konnte nicht gespeichert werden:\nDer Zielordner existiert nicht."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractXml, NeverWritesOverTheFileItOpened) {
    TempDir dir;
    const std::string original = test::read_bytes(EXAMPLES_DIR / "rechnung-zugferd.pdf");
    const auto pdf = dir.file("rechnung.pdf", original);
    const Outcome r = invoke({"--extract-xml", (dir.path() / "." / "rechnung.pdf").string(), pdf.string()});
    EXPECT_EQ(r.status, EXIT_SOME_FAILED);
    EXPECT_NE(r.err.find("nicht über die geöffnete Datei"), std::string::npos) << r.err;
    EXPECT_EQ(test::read_bytes(pdf), original);
}

}  // namespace
}  // namespace kolvaro::inspect
