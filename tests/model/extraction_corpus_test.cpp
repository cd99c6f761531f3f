// Summary and line items of real invoices against facts recorded by an independent tool.
// Skipped where the corpus folder is absent.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "reader/invoice_document.hpp"
#include "model/summary.hpp"

namespace kolvaro::model {
namespace {

namespace fs = std::filesystem;

TEST(CorpusExtraction, AgreesWithTheRecordedFacts) {
    const fs::path corpus = KOLVARO_CORPUS_DIR;
    std::ifstream in(corpus / "expected.jsonl");
    if (!in) GTEST_SKIP() << "no expected.jsonl in " << corpus;
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const auto fact = nlohmann::json::parse(line);
        const auto has = [&](const char* key) { return fact.contains(key) && !fact[key].is_null(); };
        if (!has("invoice_number") && !has("currency") && !has("grand_total") && !has("line_items")) continue;
        SCOPED_TRACE(fact["path"].get<std::string>());
        const auto document = reader::load_invoice(corpus / fact["path"].get<std::string>());
        ASSERT_TRUE(document.has_xml());
        const InvoiceSummary summary = extract_summary(build_invoice(document.root()));
        if (has("invoice_number")) {
            EXPECT_EQ(summary.invoice_number, fact["invoice_number"]);
        }
        if (has("currency")) {
            EXPECT_EQ(summary.currency, fact["currency"]);
        }
        if (has("grand_total")) {
            EXPECT_EQ(summary.grand_total, fact["grand_total"]);
        }
        if (has("line_items")) {
            EXPECT_EQ(extract_line_items(document.root()).size(), fact["line_items"].get<std::size_t>());
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace kolvaro::model
