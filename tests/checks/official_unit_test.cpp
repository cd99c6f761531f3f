// The official unit tests of the EN 16931 rules, every <test> a case: the rule it names fires
// with the stated severity, or stays silent.

#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>

#include "check_support.hpp"
#include "reader/xml_parse.hpp"

namespace kolvaro::checks::test {
namespace {

namespace fs = std::filesystem;

const fs::path UNIT_DIR = KOLVARO_UNIT_TEST_DIR;

struct UnitCase {
    fs::path file;
    std::size_t index = 0;  // the index-th <test> of the file, from 0
    std::string name;
};

// Named in test output by what the case is about, not by its bytes.
void PrintTo(const UnitCase& c, std::ostream* os) {
    *os << c.name;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counted from the text so that listing the cases stays cheap; each case parses its file.
std::vector<UnitCase> unit_cases() {
    std::vector<UnitCase> cases;
    const std::regex test_start(R"(<test[\s>])");
    for (const char* folder : {"Invoice-unit-UBL", "CreditNote-unit-UBL", "cii"}) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(UNIT_DIR / folder)) {
            if (entry.path().extension() == ".xml") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            const std::string text = read_file(file);
            const auto count = static_cast<std::size_t>(
                std::distance(std::sregex_iterator(text.begin(), text.end(), test_start), std::sregex_iterator()));
            for (std::size_t i = 0; i < count; ++i) {
                std::string name = std::string(folder) + "_" + file.stem().string() + "_" + std::to_string(i + 1);
                for (char& c : name) {
                    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                }
                cases.push_back({file, i, name});
            }
        }
    }
    return cases;
}

class OfficialUnitTest : public ::testing::TestWithParam<UnitCase> {};

TEST_P(OfficialUnitTest, RuleFiresAsTheCaseSays) {
    const UnitCase& c = GetParam();
    const auto set = reader::safe_parse_xml(read_file(c.file));
    const auto tests = reader::children(set->root(), "test");
    ASSERT_LT(c.index, tests.size()) << c.file;
    const reader::Element test = tests[c.index];

    const reader::Element expectation = reader::child(test, "assert");
    std::string rule;
    std::string outcome;
    for (const char* kind : {"success", "error", "warning"}) {
        if (const auto e = reader::child(expectation, kind)) {
            rule = std::string(reader::trim(e.text()));
            outcome = kind;
        }
    }
    ASSERT_FALSE(rule.empty()) << "no expectation in " << c.file;

    reader::Element invoice;
    for (reader::Element e = test.first_child(); e; e = e.next_sibling()) {
        if (e.local() != "assert") invoice = e;
    }
    ASSERT_TRUE(invoice) << "no invoice in the case";
    const Checked checked = check_xml(serialize(invoice));
    ASSERT_TRUE(checked.result.checked) << checked.result.reason;
    if (outcome == "success") {
        EXPECT_FALSE(checked.fired(rule)) << rule << " fired:\n" << checked.listing();
    } else {
        const Severity severity = outcome == "error" ? Severity::fatal : Severity::warning;
        EXPECT_TRUE(checked.fired(rule, severity)) << rule << " did not fire as " << severity_text(severity) << ":\n"
                                                   << checked.listing();
    }
}

INSTANTIATE_TEST_SUITE_P(Official, OfficialUnitTest, ::testing::ValuesIn(unit_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kolvaro::checks::test
