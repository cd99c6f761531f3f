// A row of the inbox from a real invoice, duplicates, and the CSV that spreadsheets open.
#include <gtest/gtest.h>

#include "inbox/csv_table.hpp"
#include "inbox/duplicates.hpp"
#include "inbox/inbox_entry.hpp"
#include "inbox/inbox_texts.hpp"
#include "reader/invoice_document.hpp"
#include "test_files.hpp"
#include "test_fixtures.hpp"

namespace kolvaro::inbox {
namespace {

namespace fs = std::filesystem;

const fs::path EXAMPLES = KOLVARO_EXAMPLES_DIR;

Candidate candidate_for(const fs::path& file) {
    Candidate c;
    c.container = {file.filename().string()};
    c.file = file;
    c.given = file;
    c.given_itself = true;
    return c;
}

TEST(InboxEntry, TakesBusinessTermsPaymentAndVerdict) {
    const Examined examined = examine(candidate_for(EXAMPLES / "rechnung-cii.xml"));
    ASSERT_TRUE(examined.entry) << examined.problem;
    const InboxEntry& row = *examined.entry;
    EXPECT_FALSE(row.seller.empty());
    EXPECT_FALSE(row.invoice_number.empty());
    EXPECT_EQ(row.issue_date.size(), 10u);
    EXPECT_EQ(row.currency, "EUR");
    EXPECT_TRUE(row.gross_value.is_number());
    EXPECT_FALSE(row.verdict.empty());
    EXPECT_EQ(row.sha256.size(), 64u);
    EXPECT_EQ(amount_text(row).find('.'), std::string::npos);
}

TEST(InboxEntry, DiscountFromThePaymentTerms) {
    const fs::path file =
        fs::path(KOLVARO_CORPUS_DIR) /
        "mustangproject/library/src/test/resources/subinvoicelines/Extended_SubInvoiceLines_Hardware_Bsp2.xml";
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
    const Examined examined = examine(candidate_for(file));
    ASSERT_TRUE(examined.entry) << examined.problem;
    ASSERT_TRUE(examined.entry->discount);
    const DiscountTerms& discount = *examined.entry->discount;
    EXPECT_EQ(discount.percent, "2");
    EXPECT_EQ(discount.until, "2026-06-06");
    EXPECT_EQ(discount.amount_due_with_discount, "1749.30");
    EXPECT_TRUE(discount_text(examined.entry->discount).starts_with("2 % bis 06.06.2026 (1749,30)"));
}

TEST(InboxEntry, PdfWithItsInvoiceXmlIsAnEntry) {
    const Examined examined = examine(candidate_for(EXAMPLES / "rechnung-zugferd.pdf"));
    ASSERT_TRUE(examined.entry) << examined.problem;
    EXPECT_FALSE(examined.entry->invoice_number.empty());
}

// The row of a PDF carries its pages' differences from its XML, counted in the verdict cell as in
// the header; an agreeing PDF has none.
TEST(InboxEntry, PdfWhosePagesContradictItsXml) {
    const fs::path original = EXAMPLES / "rechnung-zugferd.pdf";
    const Examined agreeing = examine(candidate_for(original));
    ASSERT_TRUE(agreeing.entry) << agreeing.problem;
    EXPECT_TRUE(agreeing.entry->pdf_differences.empty());
    EXPECT_EQ(verdict_cell_text(*agreeing.entry), agreeing.entry->verdict);

    std::string xml = *reader::load_invoice(original).attachments.at(0).bytes();
    const std::string iban = "DE51123456780000471100";
    ASSERT_NE(xml.find(iban), std::string::npos);
    xml.replace(xml.find(iban), iban.size(), "DE12500105170648489890");
    test::TempDir dir;
    const Examined changed =
        examine(candidate_for(dir.file("geaendert.pdf", test::with_embedded_file(original, "factur-x.xml", xml))));
    ASSERT_TRUE(changed.entry) << changed.problem;
    ASSERT_EQ(changed.entry->pdf_differences.size(), 1u);
    EXPECT_NE(changed.entry->pdf_differences[0].find("DE12 5001 0517 0648 4898 90"), std::string::npos)
        << changed.entry->pdf_differences[0];
    EXPECT_EQ(verdict_cell_text(*changed.entry), changed.entry->verdict + " · 1 Abweichung PDF/XML");
}

TEST(InboxEntry, XmlThatIsNoInvoiceIsNone) {
    test::TempDir dir;
    const Examined examined = examine(candidate_for(dir.file("config.xml", "<config><a/></config>")));
    EXPECT_FALSE(examined.entry);
    EXPECT_TRUE(examined.not_invoice);
    const Examined broken = examine(candidate_for(dir.file("kaputt.xml", "<Invoice><")));
    EXPECT_FALSE(broken.entry);
    EXPECT_FALSE(broken.not_invoice);
    EXPECT_FALSE(broken.problem.empty());
}

TEST(Duplicates, SameBytesOrSameSellerAndNumber) {
    DuplicateIndex index;
    EXPECT_EQ(index.add(0, "aa", "Muster GmbH", "R-1"), std::nullopt);
    EXPECT_EQ(index.add(1, "aa", "Andere", "R-9"), 0u);          // byte-identical
    EXPECT_EQ(index.add(2, "bb", " muster  GMBH ", "R-1"), 0u);  // same seller and number
    EXPECT_EQ(index.add(3, "cc", "Muster GmbH", "R-2"), std::nullopt);
    EXPECT_EQ(index.add(4, "dd", "", "R-2"), std::nullopt);  // no seller: bytes only
}

struct FieldCase {
    const char* label;
    std::string text;
    bool number;
    std::string expected;
    friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.label; }
};

class CsvFields : public testing::TestWithParam<FieldCase> {};

TEST_P(CsvFields, AreQuotedAndDefused) {
    EXPECT_EQ(csv_field(GetParam().text, GetParam().number), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Csv, CsvFields,
                         testing::Values(FieldCase{"Plain", "Muster GmbH", false, "Muster GmbH"},
                                         FieldCase{"Semicolon", "A;B", false, "\"A;B\""},
                                         FieldCase{"Quote", "Der \"Beste\"", false, "\"Der \"\"Beste\"\"\""},
                                         FieldCase{"LineBreak", "a\nb", false, "\"a\nb\""},
                                         FieldCase{"Formula", "=HYPERLINK(\"x\")", false, "\"'=HYPERLINK(\"\"x\"\")\""},
                                         FieldCase{"Plus", "+49 30 1234", false, "'+49 30 1234"},
                                         FieldCase{"Minus", "-1+1", false, "'-1+1"},
                                         FieldCase{"At", "@SUM(A1)", false, "'@SUM(A1)"},
                                         FieldCase{"NegativeAmount", "-119,00", true, "-119,00"},
                                         FieldCase{"AmountThatIsNoNumber", "-1+2", true, "'-1+2"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Csv, TableForGermanSpreadsheets) {
    InboxEntry row;
    row.source.container = {"mail-1.eml", "weitere.zip", "miete.xml"};
    row.seller = "Hausverwaltung; Süd";
    row.invoice_number = "M-2027-01";
    row.issue_date = "2027-01-04";
    row.currency = "EUR";
    row.gross_value = model::Decimal::parse("1190.5");
    row.due_date = "2027-01-15";
    row.discount = DiscountTerms{"2", "", "2027-01-10", "1166.69"};
    row.verdict = "XRechnung 3.0: keine Fehler";
    row.e_invoice = true;
    InboxEntry copy = row;
    copy.source.container = {"miete.xml"};
    copy.duplicate_of = 0;
    copy.pdf_differences = {"Die IBAN weicht ab.", "Der Betrag weicht ab."};
    const std::string csv =
        csv_table({&row, &copy}, [](std::size_t) { return std::string("mail-1.eml \u203A miete.xml"); });
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    const auto first_break = csv.find("\r\n");
    EXPECT_EQ(csv.substr(3, first_break - 3),
              "Herkunft;Verkäufer;Rechnungsnummer;Rechnungsdatum;Brutto;Währung;Fällig;Skonto;Prüfergebnis;E-Rechnung;"
              "Doppelt");
    EXPECT_NE(
        csv.find("\r\nmail-1.eml \u203A weitere.zip \u203A miete.xml;\"Hausverwaltung; Süd\";M-2027-01;"
                 "04.01.2027;1190,50;EUR;15.01.2027;2 % bis 10.01.2027 (1166,69);XRechnung 3.0: keine Fehler;ja;\r\n"),
        std::string::npos)
        << csv;
    EXPECT_NE(
        csv.find(";XRechnung 3.0: keine Fehler · 2 Abweichungen PDF/XML;ja;Doppelt: mail-1.eml \u203A miete.xml\r\n"),
        std::string::npos)
        << csv;
}

TEST(Texts, Discount) {
    EXPECT_EQ(discount_text(std::nullopt), "");
    EXPECT_EQ(discount_text(DiscountTerms{"2.00", "23.80", "2027-01-10", "1166.20", false}),
              "2,00 % bis 10.01.2027 (1166,20)");
    EXPECT_EQ(discount_text(DiscountTerms{"", "23.80", "", "", true}), "23,80, abgelaufen");
}

TEST(Texts, OthersAreCountedInGerman) {
    EXPECT_EQ(others_text(3, 0), "3 weitere Anhänge ohne Rechnung");
    EXPECT_EQ(others_text(1, 1), "1 weiterer Anhang ohne Rechnung · 1 weitere Datei ohne Rechnung");
    EXPECT_EQ(others_text(0, 2), "2 weitere Dateien ohne Rechnung");
    EXPECT_EQ(others_text(0, 0), "");
}

}  // namespace
}  // namespace kolvaro::inbox
