// Real invoices read into the model: what the reader's expectations know about each one (number,
// currency, total, lines) must come out of the model too, and nothing may throw.

#include "model/invoice.hpp"
#include "reader/invoice_document.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace kolvaro;

namespace {

// Runs whole invoice files, XML and PDF, through load_invoice and build_invoice and compares the
// model with known values. The first test takes paths and values from expected.jsonl, one JSON
// object per line; the second has a fixed table with one file for each kind. Both skip when the
// corpus is not there. The document stays in scope while its invoice is checked.
const fs::path CORPUS = KOLVARO_CORPUS_DIR;

// Counts sub-lines at every depth by calling itself on each line's own list; an empty list gives 0
// and ends the descent.
std::size_t count_lines(const std::vector<model::InvoiceLine>& lines) {
    std::size_t n = lines.size();
    for (const auto& l : lines) n += count_lines(l.sub_lines);
    return n;
}

// A missing key, a null and a value of another type all give an empty string, so a row without a
// syntax falls through the filter below.
std::string text_of(const nlohmann::json& row, const char* key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

TEST(ModelCorpus, EveryInvoiceGivesWhatTheExpectationsSay) {
    std::ifstream in(CORPUS / "expected.jsonl");
    // Leaves the test at once, so the count at its end cannot fail where there is no corpus.
    if (!in) GTEST_SKIP() << "no expected.jsonl in " << CORPUS;
    int checked = 0;
    std::string row;
    while (std::getline(in, row)) {
        const auto e = nlohmann::json::parse(row);
        // The row is const, and operator[] on a const JSON object needs the key to exist. So error
        // and the keys read this way below must be in each row, if only as null.
        if (!e["error"].is_null()) continue;
        const std::string syntax = text_of(e, "syntax");
        if (syntax != "CII" && syntax != "UBL-Invoice" && syntax != "UBL-CreditNote" && syntax != "ZUGFeRD1") continue;
        const std::string path = text_of(e, "path");
        SCOPED_TRACE(path);
        const reader::InvoiceDocument doc = reader::load_invoice(CORPUS / path);
        // Declared outside the macro, which runs its statement in a block of its own.
        model::Invoice inv;
        ASSERT_NO_THROW(inv = model::build_invoice(doc.root()));
        ++checked;
        // The last arm needs no test of its own, because the filter above lets only four names
        // through. A new kind has to be added in both places.
        const model::Syntax want = syntax == "CII"           ? model::Syntax::Cii
                                   : syntax == "UBL-Invoice" ? model::Syntax::UblInvoice
                                   : syntax == "ZUGFeRD1"    ? model::Syntax::Zugferd1
                                                             : model::Syntax::UblCreditNote;
        EXPECT_EQ(inv.syntax, want);
        if (e["invoice_number"].is_string()) {
            EXPECT_TRUE(inv.number.present());
            EXPECT_EQ(inv.number.text, e["invoice_number"]);
        }
        if (e["currency"].is_string()) {
            EXPECT_EQ(inv.currency_code.text, e["currency"]);
        }
        // An empty total is left out because it parses to no number, and such a Decimal equals
        // nothing, itself included.
        if (e["grand_total"].is_string() && !e["grand_total"].get<std::string>().empty()) {
            EXPECT_EQ(inv.totals.total_with_vat.value, model::Decimal::parse(e["grand_total"].get<std::string>()))
                << inv.totals.total_with_vat.text;
        }
        // The expectations count the line elements at the top of the file: CII writes its
        // sub-lines there too, UBL nests them.
        if (e["line_items"].is_number() && syntax != "ZUGFeRD1") {
            const std::size_t lines = syntax == "CII" ? count_lines(inv.lines) : inv.lines.size();
            EXPECT_EQ(lines, e["line_items"].get<std::size_t>());
        }
    }
    // Keeps the test from passing on nothing, for instance when changed syntax names make the
    // filter drop every row.
    EXPECT_GT(checked, 30);
}

// One of each kind, by name, with terms a reader of that kind must find.
TEST(ModelCorpus, EachKindReadsItsHeadTerms) {
    struct Case {
        const char* path;
        model::Syntax syntax;
        const char* number;
        const char* profile_part;  // in BT-24
    };
    const Case cases[] = {
        {"eInvoicing-EN16931/cii/examples/CII_example1.xml", model::Syntax::Cii, "12115118", "en16931"},
        {"eInvoicing-EN16931/ubl/examples/ubl-tc434-example1.xml", model::Syntax::UblInvoice, "12115118", "en16931"},
        {"zugferd-corpus/XML-Rechnung/UBL/ubl-tc434-creditnote1.xml", model::Syntax::UblCreditNote, "018304 / 28865",
         ""},
        {"zugferd-corpus/ZUGFeRDv1/correct/Intarsys/ZUGFeRD_1p0_BASIC_Einfach.pdf", model::Syntax::Zugferd1, "471102",
         "1p0"},
        {"zugferd-corpus/ZUGFeRDv2/correct/intarsys/MINIMUM/zugferd_2p0_MINIMUM.pdf", model::Syntax::Cii, "471102",
         "minimum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (!fs::exists(CORPUS / c.path)) GTEST_SKIP() << "no corpus at " << CORPUS;
        const reader::InvoiceDocument doc = reader::load_invoice(CORPUS / c.path);
        const model::Invoice inv = model::build_invoice(doc.root());
        EXPECT_EQ(inv.syntax, c.syntax);
        EXPECT_EQ(inv.number.text, c.number);
        // An empty profile_part is found at position 0 in any text, so the credit note row asks
        // nothing of its profile.
        EXPECT_NE(inv.process.specification_identifier.text.find(c.profile_part), std::string::npos)
            << inv.process.specification_identifier.text;
        EXPECT_TRUE(inv.issue_date.present());
        EXPECT_FALSE(inv.issue_date.iso.empty());
        EXPECT_TRUE(inv.seller.name.present());
        EXPECT_TRUE(inv.totals.total_with_vat.value.is_number());
        // Fails only for kinds other than CII: the MINIMUM profile in the table carries no VAT
        // breakdown.
        EXPECT_FALSE(inv.vat_breakdowns.empty() && c.syntax != model::Syntax::Cii);
        if (c.syntax == model::Syntax::Zugferd1) {
            EXPECT_FALSE(inv.lines.empty());
            EXPECT_FALSE(inv.lines.back().net_amount.blank());
            EXPECT_FALSE(inv.seller.address.city.blank());
        }
    }
}

}  // namespace
