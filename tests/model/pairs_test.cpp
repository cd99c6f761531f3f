// The same invoice written in CII and in UBL gives the same business terms.

#include "dump.hpp"

#include "model/invoice.hpp"
#include "model/summary.hpp"
#include "payment/payment.hpp"
#include "reader/invoice_document.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kolvaro;

namespace {

const fs::path PAIRS = fs::path(KOLVARO_VALIDATION_DIR) / "pairs";
const fs::path BUNDLED = fs::path(KOLVARO_MODEL_TEST_DATA);  // one pair, for clones without it

// "folder/name" of each pair: name_ubl.xml and name_uncefact.xml.
std::vector<std::string> pairs_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        const std::string suffix = "_ubl.xml";
        if (file.size() > suffix.size() && file.ends_with(suffix))
            names.push_back((folder / file.substr(0, file.size() - suffix.size())).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> pair_names() {
    return pairs_in(PAIRS);
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
    std::string name = fs::path(info.param).filename().string();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

std::string term_of(const std::string& line) {
    return line.substr(0, line.find(" = "));
}

bool has_term(const std::vector<std::string>& lines, const std::string& term) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return term_of(l) == term; });
}

// Where the two files of a pair differ for a reason that lies in the files, not in the mapping.
struct DataDifference {
    const char* pair;
    std::vector<std::string> terms;
    const char* why;
};

const std::vector<DataDifference> DATA_DIFFERENCES = {
    {"01.20a-INVOICE",
     {"BG-4/BG-5/BT-35", "BG-4/BG-5/BT-37"},
     "the placeholders of the seller's street and city are worded differently"},
    {"03.06a-INVOICE",
     {"BG-4/BG-5/BT-37", "BG-4/BG-5/BT-38", "BG-7/BG-8/BT-52", "BG-7/BG-8/BT-53"},
     "the UBL file has postcode and city swapped (PostalZone holds the city)"},
};

// A line that one side has and the other lacks or words differently, and why that is right.
bool explained(const std::string& pair, const std::string& line, bool ubl_side, const std::vector<std::string>& own,
               const std::vector<std::string>& other) {
    const std::string term = term_of(line);
    // UBL's OrderReference cannot be written without its ID (BT-13): a UBL invoice that names
    // only the sales order (BT-14) has to put a placeholder there; CII needs none.
    if (ubl_side && term == "BT-13" && has_term(own, "BT-14") && !has_term(other, "BT-13")) return true;
    // Optional totals of zero that the suite writes in one syntax only: zero is what their
    // absence means to every calculation.
    for (const char* total : {"BG-22/BT-107", "BG-22/BT-108", "BG-22/BT-113", "BG-22/BT-114"})
        if (term == total && line == term + " = 0" && !has_term(other, term)) return true;
    for (const DataDifference& d : DATA_DIFFERENCES)
        if (pair == d.pair && std::find(d.terms.begin(), d.terms.end(), term) != d.terms.end() && has_term(other, term))
            return true;
    return false;
}

std::vector<std::string> unexplained(const std::string& pair, const std::vector<std::string>& own,
                                     const std::vector<std::string>& other, bool ubl_side) {
    std::vector<std::string> out;
    for (const std::string& l : own)
        if (std::find(other.begin(), other.end(), l) != other.end() || !explained(pair, l, ubl_side, own, other))
            out.push_back(l);
    return out;
}

class Pairs : public testing::TestWithParam<std::string> {};

TEST_P(Pairs, BothSyntaxesGiveTheSameBusinessTerms) {
    const std::string pair = fs::path(GetParam()).filename().string();
    const reader::InvoiceDocument cii = reader::load_invoice(GetParam() + "_uncefact.xml");
    const reader::InvoiceDocument ubl = reader::load_invoice(GetParam() + "_ubl.xml");
    const model::Invoice from_cii = model::build_invoice(cii.root());
    const model::Invoice from_ubl = model::build_invoice(ubl.root());
    ASSERT_EQ(from_cii.syntax, model::Syntax::Cii);
    ASSERT_EQ(from_ubl.syntax, model::Syntax::UblInvoice);

    const std::vector<std::string> all_cii = model::test::dump(from_cii);
    const std::vector<std::string> all_ubl = model::test::dump(from_ubl);
    EXPECT_GT(all_cii.size(), 40u);
    const std::vector<std::string> a = unexplained(pair, all_cii, all_ubl, false);
    const std::vector<std::string> b = unexplained(pair, all_ubl, all_cii, true);

    // Every line that only one side has, so a difference names its terms.
    std::string only_cii, only_ubl;
    for (const std::string& l : a)
        if (std::find(b.begin(), b.end(), l) == b.end()) only_cii += "\n  " + l;
    for (const std::string& l : b)
        if (std::find(a.begin(), a.end(), l) == a.end()) only_ubl += "\n  " + l;
    ASSERT_TRUE(only_cii.empty() && only_ubl.empty()) << "only in CII:" << only_cii << "\nonly in UBL:" << only_ubl;
    // The same lines, so the same order too: repeated groups keep document order.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            ADD_FAILURE() << "order differs at " << i << ": " << a[i] << " / " << b[i];
            break;
        }
}

// A number as its value: the two files of a pair write the same amount with other digits
// ("100.0000" and "100"), and every view shows it as written.
std::string value(const std::string& written) {
    const model::Decimal d = model::Decimal::parse(written);
    return d.is_number() ? d.to_string() : written;
}

// What the window shows of the pair: the summary panel, every position and the payment box, field
// by field. Left out: the format's name, which says the syntax, and the delivery date, whose
// rules differ (CII takes the billing period first, UBL the actual delivery date).
std::vector<std::string> shown(const reader::InvoiceDocument& document) {
    const model::Invoice invoice = model::build_invoice(document.root());
    const model::InvoiceSummary s = model::extract_summary(invoice);
    std::vector<std::string> out = {"Rechnungsnummer " + s.invoice_number,
                                    "Rechnungsdatum " + s.issue_date,
                                    "Lieferschein " + s.delivery_note,
                                    "Fällig " + s.due_date,
                                    "Verkäufer " + s.seller,
                                    "Käufer " + s.buyer,
                                    "Lieferanschrift " + s.delivery_address,
                                    "Währung " + s.currency,
                                    "Bruttobetrag " + value(s.grand_total)};
    for (const model::LineItem& i : model::extract_line_items(document.root()))
        out.push_back("Position " + i.position + " | " + i.item_id + " | " + i.name + " | " + i.description + " | " +
                      value(i.quantity) + " | " + std::string(reader::trim(i.unit)) + " | " + value(i.unit_price) +
                      " | " + value(i.price_basis) + " | " + value(i.tax_rate) + " | " + value(i.line_total));
    if (const auto p = payment::payment_of(invoice))
        out.push_back("Zahlung " + value(p->amount_due) + " " + p->currency + " | " + p->due_date + " | " + p->payee +
                      " | " + p->means_code + " | " + p->iban + " | " + p->bic + " | " + p->remittance + " | " +
                      (p->epc_qr ? "QR" : "kein QR"));
    return out;
}

// The summary's delivery address and the positions' delivery note are read where only one
// syntax has them (UBL: the delivery party's address; CII: a line's delivery note).
TEST_P(Pairs, BothSyntaxesShowTheSame) {
    const std::vector<std::string> cii = shown(reader::load_invoice(GetParam() + "_uncefact.xml"));
    const std::vector<std::string> ubl = shown(reader::load_invoice(GetParam() + "_ubl.xml"));
    ASSERT_EQ(cii.size(), ubl.size());
    for (std::size_t i = 0; i < cii.size(); ++i) EXPECT_EQ(cii[i], ubl[i]);
}

INSTANTIATE_TEST_SUITE_P(Validation, Pairs, testing::ValuesIn(pair_names()), test_name);
INSTANTIATE_TEST_SUITE_P(Bundled, Pairs, testing::ValuesIn(pairs_in(BUNDLED)), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Pairs);

TEST(PairsFolder, HoldsTwentySixPairsWhenPresent) {
    if (!fs::is_directory(PAIRS)) GTEST_SKIP() << "no pairs at " << PAIRS;
    EXPECT_EQ(pair_names().size(), 26u);
}

}  // namespace

namespace {

// Every element of a pair's files that holds text is read as some business term, apart from
// the syntax's own markers.
class PairCoverage : public testing::TestWithParam<std::string> {};

TEST_P(PairCoverage, EveryValueInTheFileIsABusinessTerm) {
    // Markers that say which term a sibling is, or what every invoice says alike.
    static const std::vector<std::string> MARKERS = {
        "TypeCode",          // CII: VAT (tax type), 916/130/50 (document kind); BT-3 is read
        "Indicator",         // CII charge indicator
        "ChargeIndicator",   // UBL
        "DocumentTypeCode",  // UBL: 130/50 (document kind)
    };
    for (const char* suffix : {"_uncefact.xml", "_ubl.xml"}) {
        SCOPED_TRACE(GetParam() + suffix);
        const reader::InvoiceDocument doc = reader::load_invoice(GetParam() + suffix);
        const model::Invoice inv = model::build_invoice(doc.root());
        std::vector<bool> read(doc.element_count(), false);
        for (const reader::Element& e : model::test::value_elements(inv)) read[e.index()] = true;
        std::string missed;
        for (std::uint32_t i = 0; i < doc.element_count(); ++i) {
            const reader::Element e = doc.tree->element(i);
            if (e.child_count() != 0 || reader::trim(e.text()).empty() || read[i]) continue;
            const std::string local(e.local());
            if (std::find(MARKERS.begin(), MARKERS.end(), local) != MARKERS.end()) {
                // BT-3 is a TypeCode too: only the document's own is a term.
                if (!(local == "TypeCode" && e.parent().local() == "ExchangedDocument")) continue;
            }
            const std::string parent(e.parent().local());
            if (local == "ID" && parent == "TaxScheme") continue;  // UBL: VAT
            // Mandatory in the syntax, no term in the model: the project's name beside its
            // reference (BT-11), the card network (UBL).
            if (local == "Name" && parent == "SpecifiedProcuringProject") continue;
            if (local == "NetworkID" && parent == "CardAccount") continue;
            // BT-149 written at both prices; the model reads it from the net price.
            if (local == "BasisQuantity" && parent == "GrossPriceProductTradePrice") continue;
            missed += "\n  " + parent + "/" + local + " = " + std::string(reader::trim(e.text()));
        }
        EXPECT_TRUE(missed.empty()) << "not read:" << missed;
    }
}

INSTANTIATE_TEST_SUITE_P(Validation, PairCoverage, testing::ValuesIn(pair_names()), test_name);
INSTANTIATE_TEST_SUITE_P(Bundled, PairCoverage, testing::ValuesIn(pairs_in(BUNDLED)), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PairCoverage);

}  // namespace
