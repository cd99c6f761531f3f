// kolvaro-inspect on folders and containers, through the same entry point the binary runs.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "container_builders.hpp"
#include "inspect/inspect_cli.hpp"
#include "test_files.hpp"

namespace kolvaro::inspect {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const fs::path EXAMPLES = KOLVARO_EXAMPLES_DIR;

struct Outcome {
    int status;
    std::string out;
    std::string err;
    std::vector<nlohmann::json> lines() const {
        std::vector<nlohmann::json> all;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) all.push_back(nlohmann::json::parse(line));
        return all;
    }
};

Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_inspect(args, out, err);
    return {status, out.str(), err.str()};
}

// mail-1.eml carrying weitere.zip (with rechnungen/beispiel.xml) and a picture; beside it the
// same invoice as a plain file and a copy under another name.
fs::path inbox_folder(const TempDir& dir) {
    const fs::path folder = dir.path() / "eingang";
    fs::create_directory(folder);
    const std::string cii = test::read_bytes(EXAMPLES / "rechnung-cii.xml");
    test::write_zip(dir.path() / "weitere.zip", {{"rechnungen/beispiel.xml", cii}});
    const std::string body = test::multipart("mixed", "b",
                                             {test::mime_part("Content-Type: text/plain", "Anbei"),
                                              test::attachment_part("application/zip", "filename=\"weitere.zip\"",
                                                                    test::read_bytes(dir.path() / "weitere.zip")),
                                              test::attachment_part("image/png", "filename=\"logo.png\"", "png")});
    test::write_bytes(folder / "mail-1.eml", test::mail("Rechnung", body));
    test::write_bytes(folder / "a.xml", cii);
    test::write_bytes(folder / "b.xml", test::read_bytes(EXAMPLES / "rechnung-ubl.xml"));
    return folder;
}

TEST(InboxCli, OneRecordPerInvoiceWithContainerAndFirstCopy) {
    TempDir dir;
    const fs::path folder = inbox_folder(dir);
    const Outcome r = run({folder.string()});
    EXPECT_EQ(r.status, EXIT_ALL_READ) << r.err;
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0]["container"], nlohmann::json({"a.xml"}));
    EXPECT_EQ(lines[0]["duplicate_of"], nullptr);
    EXPECT_EQ(lines[1]["container"], nlohmann::json({"b.xml"}));
    EXPECT_EQ(lines[2]["container"], nlohmann::json({"mail-1.eml", "weitere.zip", "rechnungen/beispiel.xml"}));
    EXPECT_EQ(lines[2]["duplicate_of"], nlohmann::json({"a.xml"}));
    EXPECT_EQ(lines[2]["source_path"], (folder / "mail-1.eml").string());
    EXPECT_EQ(lines[2]["xml_name"], "beispiel.xml");
    EXPECT_EQ(lines[2]["has_xml"], true);
    EXPECT_NE(r.err.find("1 weiterer Anhang ohne Rechnung"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("mail-1.eml \u203A logo.png"), std::string::npos);
}

TEST(InboxCli, PlainFileKeepsItsRecordAndGainsItsName) {
    const Outcome r = run({(EXAMPLES / "rechnung-ubl.xml").string()});
    EXPECT_EQ(r.status, EXIT_ALL_READ);
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["container"], nlohmann::json({"rechnung-ubl.xml"}));
    EXPECT_EQ(lines[0]["source_path"], fs::weakly_canonical(EXAMPLES / "rechnung-ubl.xml").string());
}

// A PDF invoice inside a container is compared with its pages as a PDF given itself is.
TEST(InboxCli, PdfInAContainerCarriesTheComparisonOfItsPages) {
    TempDir dir;
    const fs::path zip = dir.path() / "rechnungen.zip";
    test::write_zip(zip, {{"april/rechnung.pdf", test::read_bytes(EXAMPLES / "rechnung-zugferd.pdf")}});
    const Outcome inside = run({zip.string()});
    const Outcome itself = run({(EXAMPLES / "rechnung-zugferd.pdf").string()});
    ASSERT_EQ(inside.status, 0) << inside.err;
    const auto lines = inside.lines();
    ASSERT_EQ(lines.size(), 1u) << inside.out;
    EXPECT_EQ(lines[0]["pdf_consistency"]["checked"], true) << lines[0]["pdf_consistency"].dump();
    EXPECT_EQ(lines[0]["pdf_consistency"], itself.lines().at(0)["pdf_consistency"]);
}

TEST(InboxCli, UnreadableContainerGivesAnErrorRecordAndStatusOne) {
    TempDir dir;
    const fs::path zip = dir.file("kaputt.zip", "kein Archiv");
    const Outcome r = run({zip.string(), (EXAMPLES / "rechnung-cii.xml").string()});
    EXPECT_EQ(r.status, EXIT_SOME_FAILED);
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0]["container"], nlohmann::json({"rechnung-cii.xml"}));
    EXPECT_EQ(lines[1]["container"], nlohmann::json({"kaputt.zip"}));
    EXPECT_TRUE(lines[1]["error"].get<std::string>().starts_with("Das ZIP-Archiv"));
}

TEST(InboxCli, CheckTakesFoldersAndEndsWithASummary) {
    TempDir dir;
    const fs::path folder = inbox_folder(dir);
    const Outcome r = run({"--check", folder.string()});
    EXPECT_TRUE(r.status == EXIT_ALL_READ || r.status == EXIT_FATAL_FINDINGS) << r.status;
    EXPECT_NE(r.out.find("Datei: " + (folder / "mail-1.eml").string() +
                         " \u203A weitere.zip \u203A "
                         "rechnungen/beispiel.xml"),
              std::string::npos)
        << r.out;
    const std::string last = r.out.substr(r.out.rfind("\nZusammenfassung: ") + 1);
    EXPECT_TRUE(last.starts_with("Zusammenfassung: 3 Rechnungen · ")) << last;
    EXPECT_NE(last.find("1 weiterer Anhang ohne Rechnung"), std::string::npos) << last;
    EXPECT_EQ(last.back(), '\n');
}

TEST(InboxCli, CheckOfAnUnreadableFileIsStatusOne) {
    TempDir dir;
    const Outcome r = run({"--check", dir.file("leer.xml", "").string()});
    EXPECT_EQ(r.status, EXIT_SOME_FAILED);
    EXPECT_NE(r.out.find("Zusammenfassung: 0 Rechnungen · 0 konform · 0 nicht konform · 1 nicht lesbar"),
              std::string::npos)
        << r.out;
}

// An XML named on the command line that is no invoice is read, but not counted as an invoice.
TEST(InboxCli, CheckOfAnXmlThatIsNoInvoiceCountsItApart) {
    TempDir dir;
    const Outcome r = run({"--check", dir.file("notiz.xml", "<notiz>Hallo</notiz>").string()});
    EXPECT_EQ(r.status, EXIT_ALL_READ) << r.out;
    EXPECT_NE(r.out.find("Zusammenfassung: 0 Rechnungen · 0 konform · 0 nicht konform · 1 Datei ohne Rechnung\n"),
              std::string::npos)
        << r.out;
}

TEST(InboxCli, TableIsWrittenAsCsv) {
    TempDir dir;
    const fs::path folder = inbox_folder(dir);
    const fs::path target = dir.path() / "tabelle.csv";
    const Outcome r = run({"--table", target.string(), folder.string()});
    EXPECT_EQ(r.status, EXIT_ALL_READ) << r.err;
    const std::string csv = test::read_bytes(target);
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBFHerkunft;Verkäufer;"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
    EXPECT_NE(csv.find("\r\nmail-1.eml \u203A weitere.zip \u203A rechnungen/beispiel.xml;"), std::string::npos) << csv;
    EXPECT_NE(csv.find(";Doppelt: a.xml\r\n"), std::string::npos) << csv;
}

TEST(InboxCli, TableNeedsATargetAndAPath) {
    const Outcome r = run({"--table", "x.csv"});
    EXPECT_EQ(r.status, EXIT_USAGE);
}

}  // namespace
}  // namespace kolvaro::inspect
