// Real PDF invoices: where their pages agree with their XML nothing is reported, and an XML
// changed behind the pages' back (another IBAN, invoice number or amount) is found.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "model/invoice.hpp"
#include "pdf_consistency/consistency.hpp"
#include "pdf_consistency/facturx_facts.hpp"
#include "reader/invoice_document.hpp"
#include "test_fixtures.hpp"

using namespace kolvaro;
namespace fs = std::filesystem;

namespace {

const fs::path CORPUS = KOLVARO_CORPUS_DIR;

// The result's elements point into the document's tree, which lives as long as it.
struct Checked {
    reader::InvoiceDocument document;
    pdf_consistency::Consistency result;
};

Checked check(const fs::path& path) {
    Checked checked{reader::load_invoice(path), {}};
    checked.result = pdf_consistency::check_document(checked.document, model::build_invoice(checked.document.root()));
    return checked;
}

std::string differences_text(const pdf_consistency::Consistency& result) {
    std::string text;
    for (const auto* term : result.differences()) text += term->term + ": " + term->message + "\n";
    return text;
}

// Where the sample's pages really say something else than its XML: an older invoice printed
// over a newer XML, and a page that names another IBAN.
const std::map<std::string, std::vector<std::string>> KNOWN_DISAGREEMENTS = {
    {"MustangGnuaccountingBeispielRE-20201121_508_withBOM.pdf", {"BT-1"}},
    {"zugferd_2p1_BASIC-WL_Einfach.pdf", {"BT-84"}},
};

TEST(CorpusPdfs, no_difference_where_the_pages_agree) {
    if (!fs::is_directory(CORPUS)) GTEST_SKIP() << "no corpus";
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(CORPUS)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (!entry.is_regular_file() || extension != ".pdf") continue;
        reader::InvoiceDocument document;
        try {
            document = reader::load_invoice(entry.path());
        } catch (const std::exception&) {
            continue;  // a file the reader refuses has nothing to compare
        }
        const auto result = pdf_consistency::check_document(document, model::build_invoice(document.root()));
        const std::string name = entry.path().filename().string();
        std::vector<std::string> terms;
        for (const auto* term : result.differences()) terms.push_back(term->term);
        const auto known = KNOWN_DISAGREEMENTS.find(name);
        EXPECT_EQ(terms, known == KNOWN_DISAGREEMENTS.end() ? std::vector<std::string>{} : known->second)
            << entry.path() << "\n"
            << differences_text(result);
        if (result.checked) ++compared;
    }
    EXPECT_GE(compared, 10);
}

struct Change {
    const char* file;  // under the corpus
    const char* xml;   // the embedded file's name
    const char* from;  // an element's whole text in the XML
    const char* to;
    const char* after;  // the change is made after the first occurrence of this text
    const char* term;   // the difference expected
    checks::Severity severity;
};

void PrintTo(const Change& c, std::ostream* out) {
    *out << c.file << ": " << c.from << " → " << c.to;
}

const Change CHANGES[] = {
    {"zugferd-corpus/XML-Rechnung/FX/XRECHNUNG_Einfach.pdf", "xrechnung.xml", "DE02120300000000202051",
     "DE12500105170648489890", "", "BT-84", checks::Severity::fatal},
    {"zugferd-corpus/XML-Rechnung/FX/XRECHNUNG_Einfach.pdf", "xrechnung.xml", "471102", "471109", "", "BT-1",
     checks::Severity::warning},
    {"zugferd-corpus/XML-Rechnung/FX/XRECHNUNG_Einfach.pdf", "xrechnung.xml", "529.87", "592.78", "DuePayableAmount",
     "BT-115", checks::Severity::fatal},
    {"zugferd-corpus/XML-Rechnung/FX/EN16931_Elektron.pdf", "factur-x.xml", "DE91100000000123456789",
     "DE17100500000123456789", "", "BT-84", checks::Severity::fatal},
    {"zugferd-corpus/XML-Rechnung/FX/EN16931_Elektron.pdf", "factur-x.xml", "300", "3000.00", "DuePayableAmount",
     "BT-115", checks::Severity::fatal},
    {"zugferd-corpus/ZUGFeRDv2/fail/MustangRE-20171118_506_ZUGFeRD1and2.pdf", "factur-x.xml",
     "DE88 2008 0000 0970 3757 00", "DE12 5001 0517 0648 4898 90", "", "BT-84", checks::Severity::fatal},
    {"zugferd-corpus/ZUGFeRDv2/fail/MustangRE-20171118_506_ZUGFeRD1and2.pdf", "factur-x.xml", "RE-20171118/506",
     "RE-20171118/560", "", "BT-1", checks::Severity::warning},
    {"zugferd-corpus/ZUGFeRDv2/fail/MustangRE-20171118_506_ZUGFeRD1and2.pdf", "factur-x.xml", "571.04", "517.04",
     "DuePayableAmount", "BT-115", checks::Severity::fatal},
    {"zugferd-corpus/ZUGFeRDv2/correct/FNFE-factur-x-examples/Facture_UE_BASICWL.pdf", "factur-x.xml",
     "FR2012421242124212421242124", "DE12500105170648489890", "", "BT-84", checks::Severity::fatal},
    {"zugferd-corpus/ZUGFeRDv2/correct/FNFE-factur-x-examples/Facture_UE_BASICWL.pdf", "factur-x.xml", "FA-2017-0008",
     "FA-2017-0080", "", "BT-1", checks::Severity::warning},
    {"mustangproject/library/src/test/resources/EXTENDED_Fremdwaehrung_wdis_fx-pdfa4.pdf", "factur-x.xml", "521.91",
     "512.19", "DuePayableAmount", "BT-115", checks::Severity::fatal},
};

class ChangedXml : public testing::TestWithParam<Change> {};

std::string changed(std::string xml, const Change& c) {
    const std::size_t from = c.after[0] ? xml.find(c.after) : 0;
    if (from == std::string::npos) return {};
    const std::string wanted = std::string(">") + c.from + "<";
    for (std::size_t at = xml.find(wanted, from); at != std::string::npos; at = xml.find(wanted, at + 1)) {
        xml.replace(at + 1, std::char_traits<char>::length(c.from), c.to);
        if (c.after[0]) break;
    }
    return xml;
}

TEST_P(ChangedXml, the_change_is_found_and_the_original_agrees) {
    const Change& c = GetParam();
    const fs::path original = CORPUS / c.file;
    if (!fs::exists(original)) GTEST_SKIP() << "no corpus";
    const auto before = check(original).result;
    ASSERT_TRUE(before.checked) << before.reason;
    EXPECT_TRUE(before.differences().empty()) << differences_text(before);

    const reader::InvoiceDocument document = reader::load_invoice(original);
    const auto held = std::find_if(document.attachments.begin(), document.attachments.end(),
                                   [&](const auto& file) { return file.name == c.xml; });
    ASSERT_NE(held, document.attachments.end());
    const std::string xml = changed(*held->bytes(), c);
    ASSERT_FALSE(xml.empty());
    ASSERT_NE(xml, *held->bytes());
    test::TempDir dir;
    const fs::path target =
        test::write_bytes(dir.path() / "geaendert.pdf", test::with_embedded_file(original, c.xml, xml));

    const Checked checked = check(target);
    const auto& after = checked.result;
    ASSERT_TRUE(after.checked) << after.reason;
    const auto differences = after.differences();
    ASSERT_EQ(differences.size(), 1u) << differences_text(after);
    EXPECT_EQ(differences[0]->term, c.term);
    EXPECT_EQ(differences[0]->severity, c.severity);
    const auto findings = pdf_consistency::findings_of(after);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].message.find(differences[0]->xml), std::string::npos) << findings[0].message;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ChangedXml, testing::ValuesIn(CHANGES));

TEST(CorpusPdfs, facturx_facts_fit_where_the_pdf_is_made_right) {
    if (!fs::is_directory(CORPUS)) GTEST_SKIP() << "no corpus";
    for (const auto& entry : fs::recursive_directory_iterator(CORPUS)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
        reader::InvoiceDocument document;
        try {
            document = reader::load_invoice(entry.path());
        } catch (const std::exception&) {
            continue;
        }
        const auto result = pdf_consistency::check_document(document);
        std::string messages;
        for (const auto& finding : result.facturx) messages += finding.rule + ": " + finding.message + "\n";
        EXPECT_EQ(messages, "") << entry.path();
    }
}

// The XML says EN 16931 where the PDF's metadata and file name say XRechnung.
TEST(CorpusPdfs, facturx_facts_that_contradict_the_xml_are_warnings) {
    const fs::path original = CORPUS / "zugferd-corpus/XML-Rechnung/FX/XRECHNUNG_Einfach.pdf";
    if (!fs::exists(original)) GTEST_SKIP() << "no corpus";
    const reader::InvoiceDocument document = reader::load_invoice(original);
    std::string xml = *document.attachments.front().bytes();
    const std::string profile = "urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:xrechnung_";
    const std::size_t at = xml.find(profile);
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, xml.find('<', at) - at, "urn:cen.eu:en16931:2017");
    test::TempDir dir;
    const fs::path target =
        test::write_bytes(dir.path() / "profil.pdf", test::with_embedded_file(original, "xrechnung.xml", xml));
    const Checked checked = check(target);
    std::vector<std::string> rules;
    for (const auto& finding : checked.result.facturx) {
        rules.push_back(finding.rule);
        EXPECT_EQ(finding.severity, checks::Severity::warning);
    }
    EXPECT_EQ(rules, (std::vector<std::string>{"PDF-XML-XMP-PROFILE", "PDF-XML-FILE-NAME"}));
    EXPECT_EQ(checked.result.facturx.front().message,
              "Die XMP-Metadaten nennen das Profil „XRECHNUNG“, die XML das Profil „EN 16931“.");
    // Beside the page differences among the findings, and never one of them.
    EXPECT_TRUE(checked.result.differences().empty());
    EXPECT_EQ(pdf_consistency::findings_of(checked.result).size(), 2u);
}

}  // namespace
