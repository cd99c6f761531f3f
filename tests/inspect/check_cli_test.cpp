// kolvaro-inspect --check over several files: one German block per file, and the exit status a
// script over a folder of invoices can act on.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "inspect/inspect_cli.hpp"
#include "inspect_test_support.hpp"

namespace kolvaro::inspect {
namespace {

using test::invoke;
using test::json_lines;
using test::Outcome;
using test::TempDir;
namespace fs = std::filesystem;

constexpr const char* WRONG_TYPE_CODE =
    "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
    "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
    "<cbc:InvoiceTypeCode>999</cbc:InvoiceTypeCode></Invoice>";
constexpr const char* ZUGFERD_1 =
    "<rsm:CrossIndustryDocument xmlns:rsm=\"urn:ferd:CrossIndustryDocument:invoice:1p0\"/>";

struct CheckCase {
    const char* name;
    std::vector<const char*> files;  // "fatal", "old", "missing"
    int status;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckStatus : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckStatus, ExitStatusAndOneBlockPerFile) {
    TempDir dir;
    std::vector<std::string> args = {"--check"};
    for (const char* kind : GetParam().files) {
        const std::string k = kind;
        if (k == "fatal") args.push_back(dir.file("falsch.xml", WRONG_TYPE_CODE).string());
        if (k == "old") args.push_back(dir.file("alt.xml", ZUGFERD_1).string());
        if (k == "missing") args.push_back((dir.path() / "fehlt.xml").string());
    }
    const Outcome r = invoke(args);
    EXPECT_EQ(r.status, GetParam().status) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    std::size_t blocks = 0;
    for (auto at = r.out.find("Datei: "); at != std::string::npos; at = r.out.find("Datei: ", at + 1)) ++blocks;
    EXPECT_EQ(blocks, GetParam().files.size()) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Files, CheckStatus,
                         ::testing::Values(CheckCase{"NothingFatal", {"old"}, EXIT_ALL_READ},
                                           CheckCase{"OneFatal", {"old", "fatal"}, EXIT_FATAL_FINDINGS},
                                           CheckCase{"Unreadable", {"missing"}, EXIT_SOME_FAILED},
                                           // A file that was not read at all outranks one with errors.
                                           CheckCase{"UnreadableAndFatal", {"fatal", "missing"}, EXIT_SOME_FAILED}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckText, SaysWhatIsWrongAndWhere) {
    TempDir dir;
    const Outcome r =
        invoke({"--check", dir.file("falsch.xml", WRONG_TYPE_CODE).string(), dir.file("alt.xml", ZUGFERD_1).string()});
    EXPECT_NE(r.out.find("Ergebnis: EN 16931: nicht konform"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Regelwerke: Schema UBL 2.1 · EN 16931 1.3.16\n"), std::string::npos) << r.out;
    // The fragment lacks most of an invoice: the schema says so first, with the line.
    EXPECT_NE(r.out.find("Fehler XSD: Vor „InvoiceTypeCode“ fehlt ein Pflichtelement: erwartet wird „ID“.\n"
                         "  Zeile 1 · Element: /Invoice[1]/InvoiceTypeCode[1]\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Die Regeln wurden trotz Schemafehlern geprüft"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Fehler BR-CL-01: „999“ steht nicht in der Codeliste „Rechnungsart-Code (UNTDID 1001)“.\n"
                         "  Geschäftsbegriff: BT-3 · Element: /Invoice[1]/InvoiceTypeCode[1]\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Nicht geprüft: ZUGFeRD 1.0\n"), std::string::npos) << r.out;
}

TEST(CheckText, OptionOnlyAtTheStart) {
    const Outcome r = invoke({"a.xml", "--check"});
    EXPECT_EQ(r.status, EXIT_USAGE);
    EXPECT_NE(r.err.find("gehört an den Anfang"), std::string::npos);
}

// An empty name is the user's slip, said in German, never the library's "cannot make absolute
// path"; every command that reads a file says the same.
TEST(CheckText, AnEmptyFileNameIsNamedInGerman) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--check", ""}, "Datei: \nNicht lesbar: Es wurde keine Datei angegeben.\n"},
        {{""}, "{\"source_path\":\"\",\"error\":\"Es wurde keine Datei angegeben.\""},
    };
    for (const auto& [args, out] : cases) {
        const Outcome r = invoke(args);
        EXPECT_EQ(r.status, EXIT_SOME_FAILED);
        EXPECT_TRUE(r.out.starts_with(out)) << r.out;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--render", "x.png", ""}, std::vector<std::string>{"--extract-xml", "x.xml", ""},
          std::vector<std::string>{"--export-pdf", "x.pdf", ""}}) {
        const Outcome r = invoke(args);
        EXPECT_EQ(r.status, EXIT_SOME_FAILED) << args.front();
        EXPECT_EQ(r.err, "Es wurde keine Datei angegeben.\n") << args.front();
    }
}

TEST(ValidationRecord, FindingsWithRuleSeverityTermsAndPath) {
    TempDir dir;
    const Outcome r = invoke({dir.file("falsch.xml", WRONG_TYPE_CODE).string()});
    ASSERT_EQ(r.status, EXIT_ALL_READ) << r.err;
    const auto records = json_lines(r.out);
    ASSERT_EQ(records.size(), 1u);
    const auto& v = records[0]["validation"];
    EXPECT_EQ(v["rule_set"], "EN 16931");
    EXPECT_EQ(v["checked"], true);
    EXPECT_TRUE(v["reason"].is_null());
    const auto& fatal = v["fatal"];
    EXPECT_NE(std::find(fatal.begin(), fatal.end(), "BR-CL-01"), fatal.end()) << v.dump();
    EXPECT_TRUE(std::is_sorted(fatal.begin(), fatal.end()));
    bool found = false;
    for (const auto& f : v["findings"]) {
        if (f["rule"] != "BR-CL-01") continue;
        found = true;
        EXPECT_EQ(f["severity"], "Fehler");
        EXPECT_EQ(f["bt"], nlohmann::ordered_json::array({"BT-3"}));
        EXPECT_EQ(f["path"], "/Invoice[1]/InvoiceTypeCode[1]");
        EXPECT_NE(f["message"].get<std::string>().find("999"), std::string::npos);
    }
    EXPECT_TRUE(found);
}

TEST(ValidationRecord, NotCheckedSaysWhy) {
    TempDir dir;
    const auto records = json_lines(invoke({dir.file("alt.xml", ZUGFERD_1).string()}).out);
    ASSERT_EQ(records.size(), 1u);
    const auto& v = records[0]["validation"];
    EXPECT_EQ(v["checked"], false);
    EXPECT_EQ(v["rule_set"], "ZUGFeRD 1.0");
    EXPECT_FALSE(v["reason"].get<std::string>().empty());
    EXPECT_EQ(v["findings"], nlohmann::ordered_json::array());
}

}  // namespace
}  // namespace kolvaro::inspect
