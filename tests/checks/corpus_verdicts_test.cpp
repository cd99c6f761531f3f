// Every invoice of the sample corpus (a PDF's invoice XML too), and every rule test instance of the
// XRechnung rules, against what the official rule sets say of it, computed with the official stylesheets: per rule set, our failed rules with
// their flags are exactly the official ones, and so are the rules that count as errors after the
// levels of the reference configuration. The XRechnung test suite's pairs (the same invoice in
// both syntaxes) against the EN 16931 rules. Skips cleanly without the corpus.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "checks/checks.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::checks {
namespace {

namespace fs = std::filesystem;

const fs::path CORPUS_DIR = KOLVARO_CORPUS_DIR;
const fs::path VALIDATION_DIR = KOLVARO_VALIDATION_DIR;

struct VerdictCase {
    nlohmann::json verdict;
    fs::path base;  // the folder the verdict's path is relative to
    friend void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.verdict["path"]; }
};

std::vector<VerdictCase> load(const fs::path& file, const fs::path& base) {
    std::vector<VerdictCase> all;
    if (!fs::is_directory(base)) return all;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        auto verdict = nlohmann::json::parse(line);
        if (!verdict.contains("rule_sets") && !verdict.contains("failed")) continue;
        all.push_back({std::move(verdict), base});
    }
    return all;
}

// The verdict file's keys ("xrechnung30-cii") as the rule sets we name them.
std::string rule_set_of(const std::string& key) {
    if (key.starts_with("en16931-")) return "EN 16931";
    if (key.starts_with("xrechnung")) return "XRechnung";
    if (key.starts_with("peppol-")) return "Peppol BIS Billing";
    static const std::map<std::string, std::string> profiles = {{"facturx-minimum", "Factur-X MINIMUM"},
                                                                {"facturx-basic-wl", "Factur-X BASIC WL"},
                                                                {"facturx-basic", "Factur-X BASIC"},
                                                                {"facturx-en16931", "Factur-X EN16931"},
                                                                {"facturx-extended", "Factur-X EXTENDED"}};
    auto it = profiles.find(key);
    return it == profiles.end() ? key : it->second;
}

// A finding's own flag; a rule flagged "information" reports as a warning that is no error.
std::string flag_of(const Finding& f) {
    return f.severity == Severity::fatal ? "fatal" : "warning";
}

std::string joined(const std::set<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += " " + i;
    return out.empty() ? " (keine)" : out;
}

std::string case_name(const ::testing::TestParamInfo<VerdictCase>& info) {
    std::string name = std::to_string(info.index) + "_" +
                       fs::path(info.param.verdict["path"].template get<std::string>()).stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class CorpusVerdict : public ::testing::TestWithParam<VerdictCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusVerdict);

TEST_P(CorpusVerdict, EachRuleSetFailsTheOfficialRules) {
    const auto& verdict = GetParam().verdict;
    const auto& sets = verdict["rule_sets"];
    std::optional<reader::InvoiceDocument> loaded;
    try {
        loaded = reader::load_invoice(GetParam().base / verdict["path"].get<std::string>());
    } catch (const std::exception& e) {
        // Not well-formed: nothing for the rules, officially neither.
        EXPECT_TRUE(sets.empty()) << e.what();
        return;
    }
    const reader::InvoiceDocument& document = *loaded;
    // The whole layered check, as a validator runs it: the schema, then the rules.
    const ValidationResult result = check_invoice(document);
    if (sets.empty()) {
        if (result.checked && verdict.value("syntax", "") == "zugferd1") {
            // A PDF carrying both: the reader takes the newer invoice, the official tool the older.
            GTEST_SKIP() << "die PDF-Datei enthält ZUGFeRD 1.0 und 2; geprüft wurde die neuere Rechnung";
        }
        EXPECT_FALSE(result.checked) << "amtlich nicht geprüft: " << verdict.value("note", "");
        return;
    }
    if (!result.checked && !document.root()) {
        GTEST_SKIP() << "der Leser gibt keine Rechnungs-XML heraus: " << result.reason;
    }
    ASSERT_TRUE(result.checked) << result.reason;

    std::set<std::string> applied;
    for (const auto& r : result.rule_sets) {
        if (!r.name.starts_with("Schema ")) applied.insert(r.name);
    }
    std::set<std::string> official_sets;
    bool all_ran = true;
    for (const auto& [key, official] : sets.items()) {
        const std::string name = rule_set_of(key);
        official_sets.insert(name);
        SCOPED_TRACE(name);
        if (official.contains("error")) {
            all_ran = false;
            continue;  // the official stylesheet gave up; nothing to compare
        }
        std::set<std::string> ours_failed, ours_fatal, expected_failed, expected_fatal;
        for (const auto& f : result.findings) {
            if (f.rule_set != name) continue;
            ours_failed.insert(f.rule + ":" + flag_of(f));
            if (f.level == Level::error) ours_fatal.insert(f.rule);
        }
        for (const auto& e : official["failed"]) {
            std::string text = e.get<std::string>();
            if (text.ends_with(":information")) text = text.substr(0, text.rfind(':')) + ":warning";
            expected_failed.insert(text);
        }
        for (const auto& e : official["fatal"]) expected_fatal.insert(e.get<std::string>());
        EXPECT_EQ(ours_failed, expected_failed)
            << "unsere:" << joined(ours_failed) << "\namtlich:" << joined(expected_failed);
        EXPECT_EQ(ours_fatal, expected_fatal)
            << "unsere:" << joined(ours_fatal) << "\namtlich:" << joined(expected_fatal);
    }
    EXPECT_EQ(applied, official_sets);
    // The verdict: schema-valid and no error after the levels in any rule set.
    if (all_ran) {
        EXPECT_EQ(result.schema.valid, verdict["xsd"]["valid"].get<bool>()) << verdict["xsd"].dump();
        EXPECT_EQ(result.conformant, verdict["accept"].get<bool>());
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusVerdict,
                         ::testing::ValuesIn(load(VALIDATION_DIR / "validator-verdicts.jsonl", CORPUS_DIR)), case_name);

// The XRechnung rule test instances: each names the rule it is about; whether that rule and every
// other one fires is what the official rules say of it.
INSTANTIATE_TEST_SUITE_P(XRechnungRuleTests, CorpusVerdict,
                         ::testing::ValuesIn(load(fs::path(KOLVARO_TEST_DATA_DIR) / "xrechnung" /
                                                      "rule-tests-verdicts.jsonl",
                                                  VALIDATION_DIR / "xrechnung" / "tests")),
                         case_name);

class PairVerdict : public ::testing::TestWithParam<VerdictCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PairVerdict);

TEST_P(PairVerdict, En16931FailsTheOfficialRules) {
    const auto& verdict = GetParam().verdict;
    const auto document = reader::load_invoice(GetParam().base / verdict["path"].get<std::string>());
    const ValidationResult result = check_invoice(document.root());
    ASSERT_TRUE(result.checked) << result.reason;
    std::set<std::string> ours, expected;
    for (const auto& f : result.findings) {
        if (f.rule_set == "EN 16931") ours.insert(f.rule + (f.severity == Severity::fatal ? ":fatal" : ":warning"));
    }
    for (const auto& e : verdict["failed"]) expected.insert(e.get<std::string>());
    EXPECT_EQ(ours, expected) << "unsere:" << joined(ours) << "\namtlich:" << joined(expected);
}

INSTANTIATE_TEST_SUITE_P(Pairs, PairVerdict,
                         ::testing::ValuesIn(load(VALIDATION_DIR / "pairs-verdicts.jsonl", VALIDATION_DIR)), case_name);

TEST(CorpusVerdicts, VerdictsArePresentWithTheCorpus) {
    if (!fs::is_directory(CORPUS_DIR)) GTEST_SKIP() << "kein Korpus unter " << CORPUS_DIR;
    EXPECT_GT(load(VALIDATION_DIR / "validator-verdicts.jsonl", CORPUS_DIR).size(), 0u);
}

}  // namespace
}  // namespace kolvaro::checks
