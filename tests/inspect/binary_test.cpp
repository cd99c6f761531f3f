// Runs the built kolvaro-inspect as a process: exit status, stdout and stderr as a shell sees them.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>

#include "inspect_test_support.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::inspect {
namespace {

using test::EXAMPLES_DIR;
using test::Outcome;
using test::TempDir;
namespace fs = std::filesystem;

// Single quotes for the shell; a quote inside becomes '\''.
std::string quoted(const std::string& arg) {
    std::string q(1, '\'');
    for (char ch : arg) {
        if (ch == '\'')
            q.append("'\\''");
        else
            q.push_back(ch);
    }
    q.push_back('\'');
    return q;
}

Outcome run_binary(const std::vector<std::string>& args) {
    TempDir dir;
    std::string command = quoted(KOLVARO_INSPECT_BINARY);
    for (const auto& arg : args) command.append(" ").append(quoted(arg));
    command.append(" >").append(quoted((dir.path() / "out").string()));
    command.append(" 2>").append(quoted((dir.path() / "err").string()));
    const int raw = std::system(command.c_str());
    Outcome p;
    p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1000 - raw;  // a signal shows as negative
    p.out = test::read_bytes(dir.path() / "out");
    p.err = test::read_bytes(dir.path() / "err");
    return p;
}

TEST(Binary, DescribesTheThreeExamples) {
    const Outcome p =
        run_binary({(EXAMPLES_DIR / "rechnung-cii.xml").string(), (EXAMPLES_DIR / "rechnung-ubl.xml").string(),
                    (EXAMPLES_DIR / "rechnung-zugferd.pdf").string()});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    const auto lines = test::json_lines<nlohmann::json>(p.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["format"], "XRechnung (CII)");
    EXPECT_EQ(lines[1]["format"], "XRechnung / UBL-Rechnung");
    EXPECT_EQ(lines[2]["attachments"][0]["name"], "factur-x.xml");
    // UTF-8 as is, never \u escapes.
    EXPECT_EQ(p.out.find("\\u"), std::string::npos);
}

TEST(Binary, UnreadableFileGivesErrorObjectAndStatusOne) {
    TempDir dir;
    const auto bad = dir.file("rechnung.xml", "");
    const Outcome p = run_binary({bad.string(), (EXAMPLES_DIR / "rechnung-cii.xml").string()});
    EXPECT_EQ(p.status, 1);
    const auto lines = test::json_lines<nlohmann::json>(p.out);
    ASSERT_EQ(lines.size(), 2u) << p.out;
    EXPECT_EQ(lines[0], (nlohmann::json{{"source_path", bad.string()},
                                        {"error", "Die XML-Datei ist leer."},
                                        {"container", {"rechnung.xml"}},
                                        {"duplicate_of", nullptr}}));
    EXPECT_EQ(lines[1]["has_xml"], true);
}

TEST(Binary, ExtractsEmbeddedXmlToStandardOutputByteForByte) {
    const auto pdf = EXAMPLES_DIR / "rechnung-zugferd.pdf";
    const Outcome p = run_binary({"--extract-xml", "-", pdf.string()});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.out, test::embedded_bytes(pdf, "factur-x.xml"));
}

TEST(Binary, ExtractFailureGoesToStandardErrorWithStatusOne) {
    TempDir dir;
    const auto pdf = dir.file("ohne.pdf", test::blank_pdf());
    const Outcome p = run_binary({"--extract-xml", (dir.path() / "x.xml").string(), pdf.string()});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "Die Datei enthält keine Rechnungs-XML:\n" + fs::canonical(pdf).string() + "\n");
}

TEST(Binary, HelpIsGermanAndSucceeds) {
    const Outcome p = run_binary({"--help"});
    EXPECT_EQ(p.status, 0);
    EXPECT_NE(p.out.find("Rückgabewert"), std::string::npos);
}

TEST(Binary, NoArgumentsIsAUsageError) {
    const Outcome p = run_binary({});
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find("kolvaro-inspect --help"), std::string::npos);
}

// The readable invoice as PDF, from a process without a display: the exporter starts its own
// offscreen GUI application. Poppler reads the pages back.
TEST(Binary, ExportPdfWritesTheReadableInvoiceWithoutADisplay) {
    TempDir dir;
    const fs::path target = dir.path() / "ansicht.pdf";
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    unsetenv("DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("XDG_RUNTIME_DIR");  // as under cron or a bare ssh session
    const Outcome p = run_binary({"--export-pdf", target.string(), (EXAMPLES_DIR / "rechnung-zugferd.pdf").string()});
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!platform.empty()) setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    if (!runtime.empty()) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "");  // nothing of Qt's own on the error output
    std::unique_ptr<poppler::document> pdf(poppler::document::load_from_file(target.string()));
    ASSERT_NE(pdf, nullptr);
    ASSERT_GE(pdf->pages(), 1);
    std::unique_ptr<poppler::page> first(pdf->create_page(0));
    const auto bytes = first->text().to_utf8();
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("Seite 1 von " + std::to_string(pdf->pages())), std::string::npos) << text;
    EXPECT_NE(text.find("Übersicht"), std::string::npos) << text;
}

// The exported PDF is the window's print: an IBAN that the invoice's own pages contradict gets
// the payment box's note and no GiroCode.
TEST(Binary, ExportPdfNotesAnIbanThePagesContradict) {
    TempDir dir;
    const fs::path original = EXAMPLES_DIR / "rechnung-zugferd.pdf";
    const std::string xml = *reader::load_invoice(original).attachments.at(0).bytes();
    const std::string iban = "DE51123456780000471100";
    const auto at = xml.find(iban);
    ASSERT_NE(at, std::string::npos);
    const std::string changed = std::string(xml).replace(at, iban.size(), "DE12500105170648489890");
    const auto source = dir.file("geaendert.pdf", kolvaro::test::with_embedded_file(original, "factur-x.xml", changed));
    const fs::path target = dir.path() / "ansicht.pdf";
    const Outcome p = run_binary({"--export-pdf", target.string(), source.string()});
    ASSERT_EQ(p.status, 0) << p.err;
    std::unique_ptr<poppler::document> pdf(poppler::document::load_from_file(target.string()));
    ASSERT_NE(pdf, nullptr);
    std::string text;
    for (int i = 0; i < pdf->pages(); ++i) {
        std::unique_ptr<poppler::page> page(pdf->create_page(i));
        const auto bytes = page->text().to_utf8();
        text.append(bytes.begin(), bytes.end());
    }
    EXPECT_NE(text.find("Abgleich mit der PDF"), std::string::npos) << text;
    EXPECT_NE(text.find("Kein GiroCode"), std::string::npos) << text;
    EXPECT_EQ(text.find("mit der Banking-App scannen"), std::string::npos) << text;
}

TEST(Binary, ExportPdfRefusesAFileWithoutInvoiceXml) {
    TempDir dir;
    const auto pdf = dir.file("ohne.pdf", test::blank_pdf());
    const fs::path target = dir.path() / "ansicht.pdf";
    const Outcome p = run_binary({"--export-pdf", target.string(), pdf.string()});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "Die Datei enthält keine Rechnungs-XML:\n" + fs::canonical(pdf).string() + "\n");
    EXPECT_FALSE(fs::exists(target));
}

TEST(Binary, ExportPdfNeverWritesOverTheOpenedFile) {
    TempDir dir;
    const fs::path source = dir.path() / "rechnung.xml";
    fs::copy_file(EXAMPLES_DIR / "rechnung-cii.xml", source);
    const std::string before = test::read_bytes(source);
    const Outcome p = run_binary({"--export-pdf", source.string(), source.string()});
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.err.find("nicht über die geöffnete Datei"), std::string::npos) << p.err;
    EXPECT_EQ(test::read_bytes(source), before);
    EXPECT_EQ(test::invoke({"--export-pdf", source.string()}).status, 2);  // a target and a file
}

}  // namespace
}  // namespace kolvaro::inspect
