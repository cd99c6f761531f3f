// Every CII and UBL invoice of the sample corpus (a PDF's invoice XML too) against the official
// verdict computed with the official stylesheets: our failed rules, with their severity, are
// exactly the official ones. Rules the invoice's profile leaves out (MINIMUM, BASIC WL) are
// dropped from the official list first. Skips cleanly without the corpus.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "checks/checks.hpp"
#include "checks/rule_module.hpp"
#include "checks/rule_set.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::checks {
namespace {

namespace fs = std::filesystem;

const fs::path CORPUS_DIR = KOLVARO_CORPUS_DIR;
const fs::path VERDICTS = fs::path(KOLVARO_VALIDATION_DIR) / "corpus-verdicts.jsonl";

const fs::path VALIDATION_DIR = KOLVARO_VALIDATION_DIR;

struct VerdictCase {
    nlohmann::json verdict;
    fs::path base;  // the folder the verdict's path is relative to
    friend void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.verdict["path"]; }
};

// The corpus, and the XRechnung test suite's pairs (the same invoice in both syntaxes).
std::vector<VerdictCase> load_verdicts() {
    std::vector<VerdictCase> all;
    const auto add = [&](const fs::path& file, const fs::path& base) {
        if (!fs::is_directory(base)) return;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) all.push_back({nlohmann::json::parse(line), base});
        }
    };
    add(VERDICTS, CORPUS_DIR);
    add(VALIDATION_DIR / "pairs-verdicts.jsonl", VALIDATION_DIR);
    return all;
}

std::string flagged(const Finding& f) {
    return f.rule + (f.severity == Severity::fatal ? ":fatal" : ":warning");
}

std::string joined(const std::set<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += " " + i;
    return out.empty() ? " (keine)" : out;
}

class CorpusVerdict : public ::testing::TestWithParam<VerdictCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusVerdict);

TEST_P(CorpusVerdict, FailedRulesAreTheOfficialOnes) {
    const auto& verdict = GetParam().verdict;
    const auto document = reader::load_invoice(GetParam().base / verdict["path"].get<std::string>());
    const ValidationResult result = check_invoice(document.root());
    ASSERT_TRUE(result.checked) << result.reason;
    const RuleSet rule_set = choose_rule_set(document.root()).rule_set;

    std::set<std::string> ours;
    for (const auto& f : result.findings) ours.insert(flagged(f));

    if (!verdict.contains("failed")) {
        // The official stylesheet gave up on an empty amount; we report it and go on.
        bool empty_amount = false;
        for (const auto& f : result.findings) {
            empty_amount = empty_amount || (f.element.local().ends_with("Amount") &&
                                            reader::trim(reader::element_text(f.element)).empty());
        }
        bool amounts_checked = module_checking("BR-CO") != nullptr && module_checking("BR-DEC") != nullptr;
        if (!amounts_checked) GTEST_SKIP() << "die Betragsregeln (Modul rules_core) sind noch nicht eingebunden";
        EXPECT_TRUE(empty_amount) << "kein Befund zum leeren Betrag:" << joined(ours);
        return;
    }

    std::set<std::string> expected;
    std::map<std::string, std::string> unchecked;  // family → module
    for (const auto& entry : verdict["failed"]) {
        const std::string text = entry;
        const std::string rule = text.substr(0, text.find(':'));
        if (!rule_applies(rule_set, rule)) continue;
        const std::string_view family = family_of(rule);
        if (!module_checking(family)) {
            const RuleFamily* f = find_family(family);
            unchecked[std::string(family)] = f ? std::string(f->module) : "?";
            continue;
        }
        expected.insert(text);
    }
    // The official verdicts are EN 16931's; the XRechnung rules have fixtures of their own.
    std::set<std::string> compared;
    for (const auto& o : ours) {
        const std::string_view family = family_of(o.substr(0, o.find(':')));
        const RuleFamily* f = find_family(family);
        if (module_checking(family) && !(f && f->xrechnung_only)) compared.insert(o);
    }
    EXPECT_EQ(compared, expected) << "unsere:" << joined(compared) << "\namtlich:" << joined(expected);

    if (!unchecked.empty()) {
        std::string names;
        for (const auto& [family, module] : unchecked) names += " " + family + " (" + module + ")";
        GTEST_SKIP() << "nicht verglichen, Module fehlen:" << names;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusVerdict, ::testing::ValuesIn(load_verdicts()), [](const auto& info) {
    std::string name = std::to_string(info.index) + "_" +
                       fs::path(info.param.verdict["path"].template get<std::string>()).stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

TEST(CorpusVerdicts, VerdictsArePresentWithTheCorpus) {
    if (!fs::is_directory(CORPUS_DIR)) GTEST_SKIP() << "kein Korpus unter " << CORPUS_DIR;
    if (!fs::exists(VERDICTS)) GTEST_SKIP() << "keine amtlichen Ergebnisse unter " << VERDICTS;
    EXPECT_GT(load_verdicts().size(), 0u);
}

// The profiles without lines: the corpus's correct MINIMUM and BASIC WL invoices give no error.
TEST(CorpusVerdicts, CorrectMinimumAndBasicWlInvoicesGiveNoError) {
    if (!fs::is_directory(CORPUS_DIR)) GTEST_SKIP() << "kein Korpus unter " << CORPUS_DIR;
    const struct {
        const char* path;
        const char* rule_set;
    } samples[] = {
        {"zugferd-corpus/ZUGFeRDv2/correct/intarsys/MINIMUM/zugferd_2p0_MINIMUM.pdf", "ZUGFeRD MINIMUM"},
        {"zugferd-corpus/ZUGFeRDv2/correct/symtrax/Beispiele/BASIC WL/zugferd_2p1_BASIC-WL_Einfach.pdf",
         "Factur-X BASIC WL"},
        {"zugferd-corpus/ZUGFeRDv2/correct/FNFE-factur-x-examples/Facture_UE_BASICWL.pdf", "Factur-X BASIC WL"},
    };
    for (const auto& s : samples) {
        SCOPED_TRACE(s.path);
        const auto document = reader::load_invoice(CORPUS_DIR / s.path);
        const ValidationResult result = check_invoice(document.root());
        EXPECT_EQ(result.rule_set, s.rule_set);
        EXPECT_EQ(result.fatal_count(), 0u) << result.findings.front().rule << ": " << result.findings.front().message;
    }
}

}  // namespace
}  // namespace kolvaro::checks
