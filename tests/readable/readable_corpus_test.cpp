// Real invoices: the readable document holds the number, the parties, the totals and every
// line's amount in German form, for each syntax; the two files of a CII/UBL pair read the same.

#include "readable/german_format.hpp"
#include "readable/readable_invoice.hpp"
#include "reader/invoice_document.hpp"
#include "model/summary.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kolvaro;

namespace {

const fs::path CORPUS = KOLVARO_CORPUS_DIR;
const fs::path PAIRS = fs::path(KOLVARO_VALIDATION_DIR) / "pairs";

struct CorpusInvoice {
    std::string path;
    std::string syntax;  // "CII", "UBL", "ZUGFeRD1" …
    std::string number;
    std::string currency;
    std::string grand_total;
};

std::vector<CorpusInvoice> corpus_invoices() {
    std::vector<CorpusInvoice> found;
    std::ifstream in(CORPUS / "expected.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        const auto record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_object() || !record["error"].is_null() || !record.contains("syntax") ||
            !record["syntax"].is_string() || !record.value("has_xml", true))
            continue;
        CorpusInvoice invoice;
        invoice.path = record["path"].get<std::string>();
        invoice.syntax = record["syntax"].get<std::string>();
        const auto text = [&](const char* key) {
            return record.contains(key) && record[key].is_string() ? record[key].get<std::string>() : std::string();
        };
        invoice.number = text("invoice_number");
        invoice.currency = text("currency");
        invoice.grand_total = text("grand_total");
        found.push_back(std::move(invoice));
    }
    return found;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ReadableCorpus, KeyValuesOfEverySyntax) {
    const auto invoices = corpus_invoices();
    if (invoices.empty()) GTEST_SKIP() << "no corpus at " << CORPUS;
    std::map<std::string, int> checked;
    for (const auto& entry : invoices) {
        SCOPED_TRACE(entry.path);
        const reader::InvoiceDocument document = reader::load_invoice(CORPUS / entry.path);
        if (!document.root()) continue;
        const readable::ReadableInvoice view = readable::readable_invoice_of(document.root());
        const std::string text = readable::plain_text(view);
        const model::InvoiceSummary summary = model::extract_summary(model::build_invoice(document.root()));
        if (summary.format_name.find("Unbekannt") != std::string::npos) continue;
        ++checked[entry.syntax];

        if (!entry.number.empty()) {
            EXPECT_TRUE(contains(text, "Rechnungsnummer: " + entry.number)) << entry.number;
        }
        if (!entry.grand_total.empty()) {
            const std::string total = readable::german_decimal(entry.grand_total, 2) + " " + entry.currency;
            EXPECT_TRUE(contains(text, "Gesamtbetrag mit Umsatzsteuer\t" + total)) << total;
        }
        // The summary's party texts start with the name the document shows first in its box.
        for (const std::string& party : {summary.seller, summary.buyer}) {
            if (party.empty() || party == "–") continue;
            const std::string name = party.substr(0, party.find(','));
            EXPECT_TRUE(contains(text, name)) << name;
        }
        for (const auto& line : model::extract_line_items(document.root())) {
            if (line.line_total.empty()) continue;
            const std::string amount = readable::german_decimal(line.line_total, 2);
            EXPECT_TRUE(contains(text, "\t" + amount + (entry.currency.empty() ? "" : " " + entry.currency)))
                << "Position " << line.position << ": " << amount;
        }
    }
    for (const char* syntax : {"CII", "UBL-Invoice", "UBL-CreditNote", "ZUGFeRD1"})
        EXPECT_GT(checked[syntax], 0) << syntax;
}

std::vector<std::string> pair_names() {
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(PAIRS, ec)) return names;
    for (const auto& entry : fs::directory_iterator(PAIRS)) {
        const std::string file = entry.path().filename().string();
        if (file.ends_with("_ubl.xml")) names.push_back(file.substr(0, file.size() - 8));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string readable_text(const fs::path& path) {
    const reader::InvoiceDocument document = reader::load_invoice(path);
    return readable::plain_text(readable::readable_invoice_of(document.root()));
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Lines that one file of a pair has and the other lacks or writes differently, for a reason in
// the files themselves: numbers are shown as written, so differently written digits show.
struct DataDifference {
    const char* pair;      // empty: every pair
    bool ubl_side;         // the line stands only in the UBL file's text (else only in CII's)
    const char* contains;  // empty: any line
    const char* why;
};

const std::vector<DataDifference> DATA_DIFFERENCES = {
    {"", true, "Bestellnummer: Dummywert", "UBL needs an order ID beside a sales order reference"},
    {"01.20a-INVOICE", true, "", "placeholders, decimals and zero totals are written differently"},
    {"01.20a-INVOICE", false, "", "placeholders, decimals and zero totals are written differently"},
    {"02.01a-INVOICE", false, "Rundungsbetrag\t0,00 EUR", "only the CII file writes a rounding amount of 0"},
    {"02.02a-INVOICE", false, "Rundungsbetrag\t0,00 EUR", "only the CII file writes a rounding amount of 0"},
    {"02.03a-INVOICE", false, "Rundungsbetrag\t0,00 EUR", "only the CII file writes a rounding amount of 0"},
    {"02.04a-INVOICE", false, "Rundungsbetrag\t0,00 EUR", "only the CII file writes a rounding amount of 0"},
    {"03.04a-INVOICE", true, "\tKilowattstunde\t", "the CII file writes the prices with five decimals, UBL with four"},
    {"03.04a-INVOICE", false, "\tKilowattstunde\t", "the CII file writes the prices with five decimals, UBL with four"},
    {"03.06a-INVOICE", true, "Preisnachlass: 10,00 EUR", "the CII file writes the discount with 18 decimals"},
    {"03.06a-INVOICE", false, "Preisnachlass: 10,000000000000000000 EUR", "as above"},
    {"03.06a-INVOICE", true, "Testhausen", "the UBL file has postcode and city swapped"},
    {"03.06a-INVOICE", false, "Testhausen", "the UBL file has postcode and city swapped"},
};

bool explained(const std::string& pair, bool ubl_side, const std::string& line) {
    return std::any_of(DATA_DIFFERENCES.begin(), DATA_DIFFERENCES.end(), [&](const DataDifference& d) {
        return (d.pair[0] == 0 || pair == d.pair) && d.ubl_side == ubl_side && contains(line, d.contains);
    });
}

TEST(ReadablePairs, CiiAndUblReadTheSame) {
    const auto names = pair_names();
    if (names.empty()) GTEST_SKIP() << "no pairs at " << PAIRS;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto cii = lines_of(readable_text(PAIRS / (name + "_uncefact.xml")));
        const auto ubl = lines_of(readable_text(PAIRS / (name + "_ubl.xml")));
        if (cii == ubl) continue;
        // The lines one side has and the other lacks say what to look at.
        std::multiset<std::string> only_cii(cii.begin(), cii.end());
        std::string report;
        bool order_only = true;
        for (const auto& line : ubl) {
            if (const auto it = only_cii.find(line); it != only_cii.end()) {
                only_cii.erase(it);
            } else if (!explained(name, true, line)) {
                report += "  nur UBL: " + line + "\n";
            } else {
                order_only = false;
            }
        }
        for (const auto& line : only_cii) {
            if (!explained(name, false, line)) report += "  nur CII: " + line + "\n";
            order_only = false;
        }
        if (report.empty() && !order_only) continue;  // every difference lies in the files
        if (report.empty()) report = "  dieselben Zeilen, andere Reihenfolge";
        ADD_FAILURE() << report;
    }
}

}  // namespace
