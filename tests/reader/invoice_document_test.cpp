#include "reader/invoice_document.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

#include "reader/errors.hpp"
#include "reader/xml_parse.hpp"
#include "test_support.hpp"

namespace kolvaro::reader {
namespace {

using test::cii;
using test::TempDir;
using test::ubl;
namespace fs = std::filesystem;

const std::string CHOOSE_FILE = "Bitte eine XML- oder PDF-Datei auswählen.";

std::string load_error(const fs::path& path) {
    try {
        load_invoice(path);
    } catch (const InvoiceReadError& e) {
        return e.what();
    }
    return "(loaded)";
}

TEST(LoadInvoice, MissingPathAndFolderAreNotFound) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder.xml");
    const auto base = fs::canonical(dir.path());
    EXPECT_EQ(load_error(dir.path() / "absent.xml"),
              "Die Datei wurde nicht gefunden:\n" + (base / "absent.xml").string());
    EXPECT_EQ(load_error(dir.path() / "folder.xml"),
              "Die Datei wurde nicht gefunden:\n" + (base / "folder.xml").string());
    // Resolved: ".." components and relative paths become the absolute path.
    EXPECT_EQ(load_error(dir.path() / "folder.xml" / ".." / "gone.pdf"),
              "Die Datei wurde nicht gefunden:\n" + (base / "gone.pdf").string());
}

TEST(LoadInvoice, ExtensionDecidesHowTheFileIsRead) {
    TempDir dir;
    const std::string xml = cii();
    for (const char* name : {"rechnung.txt", "rechnung", ".xml", "rechnung.", "rechnung.xml.bak"})
        EXPECT_EQ(load_error(dir.file(name, xml)), CHOOSE_FILE) << name;
    const auto doc = load_invoice(dir.file("rechnung.XML", xml));
    EXPECT_EQ(doc.xml_name, "rechnung.XML");
    EXPECT_EQ(doc.root().local(), "CrossIndustryInvoice");
}

TEST(LoadInvoice, StandaloneXml) {
    TempDir dir;
    const auto path = dir.file("beleg.xml", ubl("XR-2024-XRECHNUNG"));
    const auto doc = load_invoice(path);
    EXPECT_EQ(doc.source_path, fs::canonical(path));
    EXPECT_EQ(doc.xml_name, "beleg.xml");
    EXPECT_EQ(doc.xml_bytes, ubl("XR-2024-XRECHNUNG"));
    EXPECT_TRUE(doc.has_xml());
    EXPECT_TRUE(doc.attachments.empty());
    EXPECT_EQ(doc.format_name(), "XRechnung / UBL-Rechnung");
    EXPECT_EQ(doc.xml_text(), doc.xml_bytes);
    EXPECT_EQ(doc.element_count(), 2u);
}

// Progress and cancelling, for both ways of reading: an XML file is counted once read and once
// parsed, a PDF by how far qpdf read it; a cancel is never a reading error of the file.
TEST(LoadInvoice, ControlCountsTheBytesAndCancels) {
    TempDir dir;
    std::string large = cii();
    // Several parser slices and read pieces, so that counting is more than one step.
    large.insert(large.rfind("</rsm:CrossIndustryInvoice>"), "<!--" + std::string(9'000'000, 'c') + "-->");
    const auto xml = dir.file("gross.xml", large);
    const auto pdf = test::write_pdf(dir, "rechnung.pdf", {{"factur-x.xml", cii()}});
    for (const auto& path : {xml, pdf}) {
        SCOPED_TRACE(path.filename().string());
        LoadControl control;
        const auto doc = load_invoice(path, &control);
        EXPECT_TRUE(doc.has_xml());
        const auto size = fs::file_size(path);
        EXPECT_EQ(control.total.load(), path == xml ? 2 * size : size);
        EXPECT_EQ(control.done.load(), control.total.load());

        LoadControl cancelled;
        cancelled.cancelled = true;
        EXPECT_THROW(load_invoice(path, &cancelled), LoadCancelled);
    }
}

TEST(LoadInvoice, TildeIsTheHomeFolder) {
    TempDir dir;
    dir.file("home.xml", "<r/>");
    const char* old = std::getenv("HOME");
    const std::string saved = old ? old : "";
    ::setenv("HOME", dir.path().c_str(), 1);
    const auto doc = load_invoice("~/home.xml");
    if (old)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(doc.source_path, fs::canonical(dir.path() / "home.xml"));
}

TEST(LoadInvoice, TildeWithoutHomeVariableIsTheAccountsHomeFolder) {
    const passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) GTEST_SKIP() << "no account entry";
    const fs::path account_home = entry->pw_dir;
    const char* old = std::getenv("HOME");
    const std::string saved = old ? old : "";
    ::unsetenv("HOME");
    const auto message = load_error("~/kolvaro-gibt-es-nicht.xml");
    if (old) ::setenv("HOME", saved.c_str(), 1);
    EXPECT_EQ(message, "Die Datei wurde nicht gefunden:\n" +
                           fs::weakly_canonical(account_home / "kolvaro-gibt-es-nicht.xml").string());
}

TEST(LoadInvoice, XmlFileRefusals) {
    TempDir dir;
    EXPECT_EQ(load_error(dir.file("rechnung.xml", "")), "Die XML-Datei ist leer.");
    EXPECT_EQ(load_error(dir.file("dtd.xml", "<!DOCTYPE r><r/>")),
              "Die XML-Datei enthält eine DTD oder Entitätsdefinition und wird aus "
              "Sicherheitsgründen nicht geöffnet.");
    EXPECT_EQ(load_error(dir.file("broken.xml", "<r>")),
              "Die XML-Datei ist nicht wohlgeformt: kein Element gefunden: Zeile 1, Spalte 3");
}

TEST(LoadInvoice, XmlSizeLimit) {
    TempDir dir;
    std::string data = "<r><!--";
    data.append(MAX_XML_BYTES - data.size() - 7, ' ');
    data += "--></r>";
    ASSERT_EQ(data.size(), MAX_XML_BYTES);
    EXPECT_EQ(load_invoice(dir.file("limit.xml", data)).root().tag(), "r");
    const auto over = dir.file("over.xml", "");
    fs::resize_file(over, MAX_XML_BYTES + 1);
    EXPECT_EQ(load_error(over), "Die XML-Datei ist größer als 50 MB und wird nicht geöffnet.");
}

TEST(LoadInvoice, Utf16FileWithMark) {
    TempDir dir;
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><Invoice>\u00c4</Invoice>";
    std::string bytes = "\xFF\xFE";
    for (const char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    const auto doc = load_invoice(dir.file("utf16.xml", bytes));
    EXPECT_EQ(doc.root().text(), "\u00c4");
    EXPECT_EQ(doc.xml_text(), "<?xml version=\"1.0\" encoding=\"UTF-16\"?><Invoice>\u00c4</Invoice>");
    EXPECT_EQ(doc.format_name(), "XML-Dokument (Invoice)");
}

TEST(LoadInvoice, PdfWithoutInvoiceXml) {
    TempDir dir;
    const std::vector<std::pair<std::string, std::string>> cases[] = {
        {},
        {{"bild.png", "\x89PNG"}, {"notiz.txt", "kein XML"}},
        // The only XML carries a DTD: not a candidate, but still an attachment.
        {{"factur-x.xml", "<!DOCTYPE x><CrossIndustryInvoice/>"}},
        {{"kaputt.xml", "<Invoice>"}},
    };
    int n = 0;
    for (const auto& files : cases) {
        const auto path = test::write_pdf(dir, "case" + std::to_string(n++) + ".pdf", files);
        const auto doc = load_invoice(path);
        EXPECT_FALSE(doc.has_xml());
        EXPECT_TRUE(doc.root().absent());
        EXPECT_EQ(doc.xml_name, "");
        EXPECT_EQ(doc.xml_bytes, "");
        EXPECT_EQ(doc.xml_text(), "");
        EXPECT_EQ(doc.format_name(), "PDF ohne Rechnungs-XML");
        ASSERT_EQ(doc.attachments.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(doc.attachments[i].name, files[i].first);
    }
}

TEST(LoadInvoice, PdfChoosesTheBestCandidate) {
    TempDir dir;
    const auto path = test::write_pdf(
        dir, "hybrid.pdf",
        {{"bild.png", "\x89PNG"}, {"xrechnung.xml", ubl()}, {"factur-x.xml", cii("urn:factur-x.eu:1p0:en16931")}});
    const auto doc = load_invoice(path);
    EXPECT_EQ(doc.xml_name, "factur-x.xml");
    EXPECT_EQ(doc.xml_bytes, cii("urn:factur-x.eu:1p0:en16931"));
    EXPECT_EQ(doc.attachments.size(), 3u);
    EXPECT_EQ(doc.format_name(), "ZUGFeRD / Factur-X (CII)");
}

struct Ranking {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;
    std::string winner;  // empty: no candidate
    friend void PrintTo(const Ranking& c, std::ostream* os) { *os << c.label; }
};

class Ranked : public ::testing::TestWithParam<Ranking> {};

TEST_P(Ranked, Winner) {
    std::vector<EmbeddedFile> files;
    for (const auto& [name, data] : GetParam().files) files.push_back({name, data});
    const auto candidates = xml_candidates(files);
    if (GetParam().winner.empty()) {
        EXPECT_TRUE(candidates.empty());
        return;
    }
    ASSERT_FALSE(candidates.empty());
    // Through a real PDF as well, so that load_invoice's choice is the one checked.
    TempDir dir;
    const auto doc = load_invoice(test::write_pdf(dir, "r.pdf", GetParam().files));
    EXPECT_EQ(doc.xml_name, GetParam().winner);
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, Ranked,
    ::testing::Values(
        Ranking{"PreferredNames", {{"xrechnung.xml", ubl()}, {"factur-x.xml", cii()}}, "factur-x.xml"},
        Ranking{"ShorterNameOnEqualScore", {{"rechnung-2024.xml", ubl()}, {"beleg.xml", cii()}}, "beleg.xml"},
        Ranking{"FirstOnEqualPair", {{"abcd.xml", ubl()}, {"wxyz.xml", cii()}}, "abcd.xml"},
        Ranking{"BackslashFolder",
                {{"invoice.xml", cii()}, {"a\\very\\long\\folder\\Factur-X.xml", cii()}},
                "a\\very\\long\\folder\\Factur-X.xml"},
        Ranking{"InvoiceRootUnderOtherName", {{"data.bin", ubl()}, {"notes.xml", "<Order/>"}}, "data.bin"},
        Ranking{"OtherRootOtherName", {{"data.bin", "<Order/>"}}, ""},
        Ranking{"XmlNameAnyRoot", {{"notes.xml", "<Order/>"}, {"x.bin", "not xml"}}, "notes.xml"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CandidateScore, Pairs) {
    EXPECT_EQ(candidate_score(EmbeddedFile{"factur-x.xml", cii()}), std::make_pair(150, -12L));
    EXPECT_EQ(candidate_score(EmbeddedFile{"xrechnung.xml", ubl()}), std::make_pair(145, -13L));
    EXPECT_EQ(candidate_score(EmbeddedFile{"ZUGFeRD-invoice.xml", "<CrossIndustryDocument/>"}),
              std::make_pair(100, -19L));
    EXPECT_EQ(candidate_score(EmbeddedFile{"dir/Invoice.XML", "<broken"}), std::make_pair(80, -15L));
    EXPECT_EQ(candidate_score(EmbeddedFile{"a\\b/FACTUR-X.xml", cii()}), std::make_pair(150, -16L));
    EXPECT_EQ(candidate_score(EmbeddedFile{"data.bin", ubl()}), std::make_pair(60, -8L));
    EXPECT_EQ(candidate_score(EmbeddedFile{"notes.xml", "<Order/>"}), std::make_pair(10, -9L));
    // Length in characters, not bytes.
    EXPECT_EQ(candidate_score(EmbeddedFile{"Größe.xml", "<x/>"}), std::make_pair(10, -9L));
}

TEST(CandidateScore, DtdMeansNoBonus) {
    EXPECT_EQ(candidate_score(EmbeddedFile{"factur-x.xml", "<!DOCTYPE r><CrossIndustryInvoice/>"}).first, 100);
}

struct Format {
    const char* label;
    std::string xml;
    std::string name;
    friend void PrintTo(const Format& c, std::ostream* os) { *os << c.label; }
};

class DetectFormat : public ::testing::TestWithParam<Format> {};

TEST_P(DetectFormat, Names) {
    EXPECT_EQ(detect_format(safe_parse_xml(GetParam().xml)->root()), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DetectFormat,
    ::testing::Values(Format{"CiiXRechnung",
                             cii("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:XRECHNUNG_3.0"),
                             "XRechnung (CII)"},
                      Format{"CiiFacturX", cii("urn:cen.eu:en16931:2017#conformant#urn:Factur-X.eu:1p0:extended"),
                             "ZUGFeRD / Factur-X (CII)"},
                      Format{"CiiZugferd", cii("urn:ZUGFeRD.de:2p0:basic"), "ZUGFeRD / Factur-X (CII)"},
                      Format{"CiiPlain", cii(), "CII-Rechnung"},
                      Format{"CiiAnyNamespace", "<CrossIndustryInvoice><ID>zugferd</ID></CrossIndustryInvoice>",
                             "ZUGFeRD / Factur-X (CII)"},
                      // Every identifier counts, not only the profile: here the invoice number.
                      Format{"UblNumberNamesXRechnung", ubl("RE-XRechnung-7"), "XRechnung / UBL-Rechnung"},
                      Format{"Ubl", ubl(), "UBL-Rechnung"},
                      Format{"UblCreditNote",
                             "<CreditNote xmlns='urn:oasis:names:specification:UBL:schema:xsd:CreditNote-2'>"
                             "<CustomizationID>x</CustomizationID></CreditNote>",
                             "UBL-Gutschrift"},
                      Format{"UblCreditNoteXRechnung",
                             "<CreditNote xmlns='urn:oasis:names:specification:UBL:schema:xsd:CreditNote-2'>"
                             "<Note>xrechnung</Note><ProfileID> urn:XRechnung </ProfileID></CreditNote>",
                             "XRechnung / UBL-Gutschrift"},
                      Format{"InvoiceOutsideUbl", "<Invoice xmlns='urn:example:invoice'><ID>xrechnung</ID></Invoice>",
                             "XML-Dokument (Invoice)"},
                      Format{"OtherRoot", "<p:Order xmlns:p='urn:x'/>", "XML-Dokument (Order)"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kolvaro::reader
