// The containers as the inbox opens them: which files come out as candidates and under which
// names, what is only counted, and where hostile containers stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "container_builders.hpp"
#include "inbox/inbox_entry.hpp"
#include "inbox/scanner.hpp"
#include "inbox/workspace.hpp"
#include "test_files.hpp"

namespace kolvaro::inbox {
namespace {

namespace fs = std::filesystem;
using namespace kolvaro::test;  // the builders
using test::TempDir;

const fs::path EXAMPLES = KOLVARO_EXAMPLES_DIR;

std::string cii() {
    return test::read_bytes(EXAMPLES / "rechnung-cii.xml");
}
std::string ubl() {
    return test::read_bytes(EXAMPLES / "rechnung-ubl.xml");
}

struct Found {
    std::vector<Candidate> candidates;  // by order
    std::vector<std::string> others;
    std::size_t attachments = 0;
    std::vector<std::string> problems;  // "container: message"
    std::vector<std::string> subjects;
    std::vector<ContainerPath> names() const {
        std::vector<ContainerPath> all;
        for (const auto& c : candidates) all.push_back(c.container);
        return all;
    }
};

class Recorder : public ScanObserver {
public:
    explicit Recorder(Found& found) : found_(found) {}
    void other(const ContainerPath& container, bool attachment) override {
        found_.others.push_back(container_text(container));
        if (attachment) ++found_.attachments;
    }
    void problem(const ContainerPath& container, const std::string& message) override {
        found_.problems.push_back(container_text(container) + ": " + message);
    }
    void message_details(const ContainerPath&, const std::string& subject, const std::string&) override {
        found_.subjects.push_back(subject);
    }

private:
    Found& found_;
};

Found scan(Workspace& workspace, const std::vector<fs::path>& given, const Limits& limits = {}) {
    Found found;
    Recorder recorder(found);
    std::mutex mutex;
    scan_paths(
        given, workspace, recorder,
        [&](Candidate candidate) {
            std::lock_guard lock(mutex);
            found.candidates.push_back(std::move(candidate));
        },
        3, limits);
    std::sort(found.candidates.begin(), found.candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
    return found;
}

bool inside(const fs::path& file, const fs::path& folder) {
    const auto relative = fs::weakly_canonical(file).lexically_relative(fs::weakly_canonical(folder));
    return !relative.empty() && *relative.begin() != "..";
}

TEST(Scanner, NestedMultipartsWithBase64AndQuotedPrintableParts) {
    TempDir dir;
    const std::string body =
        multipart("mixed", "outer",
                  {multipart("alternative", "alt",
                             {mime_part("Content-Type: text/plain; charset=utf-8", "Anbei die Rechnung."),
                              mime_part("Content-Type: text/html; charset=utf-8", "<p>Anbei</p>")}),
                   multipart("mixed", "inner",
                             {attachment_part("application/xml", "filename=\"rechnung-cii.xml\"", cii()),
                              mime_part("Content-Type: text/xml\r\nContent-Transfer-Encoding: quoted-printable\r\n"
                                        "Content-Disposition: attachment; filename=\"rechnung-ubl.xml\"",
                                        quoted_printable(ubl()))}),
                   attachment_part("image/png", "filename=\"logo.png\"", "\x89PNG")});
    const fs::path file = dir.file("mail-1.eml", mail("Rechnung", body));
    Workspace workspace;
    const Found found = scan(workspace, {file});
    EXPECT_EQ(found.names(),
              (std::vector<ContainerPath>{{"mail-1.eml", "rechnung-cii.xml"}, {"mail-1.eml", "rechnung-ubl.xml"}}));
    ASSERT_EQ(found.candidates.size(), 2u);
    // Decoded exactly: both parts are byte for byte the invoices.
    EXPECT_EQ(test::read_bytes(found.candidates[0].file), cii());
    EXPECT_EQ(test::read_bytes(found.candidates[1].file), ubl());
    EXPECT_EQ(found.others, (std::vector<std::string>{"mail-1.eml \u203A logo.png"}));
    EXPECT_EQ(found.attachments, 1u);
    EXPECT_TRUE(found.problems.empty());
}

struct NameCase {
    const char* label;
    std::string parameter;
    std::string expected;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }
};

class EncodedNames : public testing::TestWithParam<NameCase> {};

TEST_P(EncodedNames, AreDecoded) {
    TempDir dir;
    const std::string body = multipart("mixed", "b",
                                       {mime_part("Content-Type: text/plain", "Hallo"),
                                        attachment_part("application/octet-stream", GetParam().parameter, cii())});
    Workspace workspace;
    const Found found = scan(workspace, {dir.file("m.eml", mail("=?UTF-8?Q?Rechnung_M=C3=A4rz?=", body))});
    ASSERT_EQ(found.candidates.size(), 1u) << found.others.size();
    EXPECT_EQ(found.candidates[0].container.back(), GetParam().expected);
    EXPECT_EQ(found.subjects, (std::vector<std::string>{"Rechnung März"}));
}

INSTANTIATE_TEST_SUITE_P(
    Mail, EncodedNames,
    testing::Values(NameCase{"Rfc2231", "filename*=UTF-8''Rechnung%20M%C3%A4rz.xml", "Rechnung März.xml"},
                    NameCase{"Rfc2231Continued", "filename*0*=UTF-8''Rech%C3%BC; filename*1=\"ng.xml\"", "Rechüng.xml"},
                    NameCase{"EncodedWord", "filename=\"=?UTF-8?B?UmVjaG51bmcgTcOkcnoueG1s?=\"", "Rechnung März.xml"},
                    NameCase{"Latin1EncodedWord", "filename=\"=?ISO-8859-1?Q?Gr=FC=DFe.xml?=\"", "Grüße.xml"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Scanner, ForwardedMailIsOpenedInside) {
    TempDir dir;
    const std::string inner =
        mail("Rechnung Januar", multipart("mixed", "in",
                                          {mime_part("Content-Type: text/plain", "Anbei"),
                                           attachment_part("application/xml", "filename=\"januar.xml\"", cii())}));
    const std::string outer =
        mail("WG: Rechnung Januar", multipart("mixed", "out",
                                              {mime_part("Content-Type: text/plain", "Zur Kenntnis"),
                                               mime_part("Content-Type: message/rfc822", inner)}));
    Workspace workspace;
    const Found found = scan(workspace, {dir.file("fw.eml", outer)});
    EXPECT_EQ(found.names(), (std::vector<ContainerPath>{{"fw.eml", "Rechnung Januar.eml", "januar.xml"}}));
}

TEST(Scanner, WinmailDatIsUnpacked) {
    TempDir dir;
    const std::string winmail = tnef({{"rechnung.xml", cii()}, {"bild.jpg", "jpeg"}});
    const std::string body = multipart("mixed", "b",
                                       {mime_part("Content-Type: text/plain", "Hallo"),
                                        attachment_part("application/ms-tnef", "filename=\"winmail.dat\"", winmail)});
    Workspace workspace;
    const Found found = scan(workspace, {dir.file("outlook.eml", mail("Rechnung", body))});
    EXPECT_EQ(found.names(), (std::vector<ContainerPath>{{"outlook.eml", "winmail.dat", "rechnung.xml"}}));
    ASSERT_EQ(found.candidates.size(), 1u);
    EXPECT_EQ(test::read_bytes(found.candidates[0].file), cii());
    EXPECT_EQ(found.others, (std::vector<std::string>{"outlook.eml \u203A winmail.dat \u203A bild.jpg"}));
}

TEST(Scanner, MailWithoutInvoiceOnlyCountsItsAttachments) {
    TempDir dir;
    const std::string body = multipart("mixed", "b",
                                       {mime_part("Content-Type: text/plain", "Termin morgen"),
                                        attachment_part("application/pdf", "filename=\"agenda.docx\"", "x"),
                                        attachment_part("image/jpeg", "filename=\"foto.jpg\"", "y")});
    Workspace workspace;
    const Found found = scan(workspace, {dir.file("termin.eml", mail("Termin", body))});
    EXPECT_TRUE(found.candidates.empty());
    EXPECT_EQ(found.attachments, 2u);
    EXPECT_TRUE(found.problems.empty());
}

TEST(Scanner, ZipKeepsFoldersAndNeverLeavesItsWorkspace) {
    TempDir dir;
    const fs::path zip = dir.path() / "weitere.zip";
    write_zip(zip, {{"rechnungen/2026/dezember.xml", cii()},
                    {"../../ausbruch.xml", ubl()},
                    {"/absolut.xml", cii()},
                    {"liesmich.txt", "hallo"}});
    Workspace workspace;
    const Found found = scan(workspace, {zip});
    EXPECT_EQ(found.names(), (std::vector<ContainerPath>{{"weitere.zip", "rechnungen/2026/dezember.xml"},
                                                         {"weitere.zip", "ausbruch.xml"},
                                                         {"weitere.zip", "absolut.xml"}}));
    for (const auto& candidate : found.candidates)
        EXPECT_TRUE(inside(candidate.file, workspace.folder())) << candidate.file;
    // Nothing was written beside the archive or above the workspace.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"weitere.zip"}));
    EXPECT_FALSE(fs::exists(workspace.folder().parent_path() / "ausbruch.xml"));
    EXPECT_EQ(found.others, (std::vector<std::string>{"weitere.zip \u203A liesmich.txt"}));
}

TEST(Scanner, ContainersNestAndFoldersAreWalkedWithoutLeavingThem) {
    TempDir dir;
    TempDir outside;
    const fs::path folder = dir.path() / "posteingang";
    fs::create_directories(folder / "januar");
    write_zip(dir.path() / "inner.zip", {{"a.xml", cii()}});
    const std::string body = multipart(
        "mixed", "b",
        {mime_part("Content-Type: text/plain", "x"),
         attachment_part("application/zip", "filename=\"inner.zip\"", test::read_bytes(dir.path() / "inner.zip"))});
    test::write_bytes(folder / "januar" / "mail.eml", mail("Rechnungen", body));
    test::write_bytes(folder / "b.xml", ubl());
    test::write_bytes(outside.path() / "fremd.xml", cii());
    fs::create_directory_symlink(outside.path(), folder / "link-ordner");
    fs::create_symlink(outside.path() / "fremd.xml", folder / "link-datei.xml");
    Workspace workspace;
    const Found found = scan(workspace, {folder});
    EXPECT_EQ(found.names(), (std::vector<ContainerPath>{{"b.xml"}, {"januar/mail.eml", "inner.zip", "a.xml"}}));
    ASSERT_FALSE(found.candidates.empty());
    EXPECT_EQ(found.candidates[0].file, folder / "b.xml");  // a folder's own files are used in place
}

TEST(Scanner, OutlookMessageWithAnAttachedMessage) {
    TempDir dir;
    const fs::path msg = dir.path() / "nachricht.msg";
    write_msg(msg, "Rechnung Dezember",
              {{"dezember.xml", cii(), std::nullopt, {}},
               {"", "", std::string("Weitergeleitet"), {{"innen.xml", ubl(), std::nullopt, {}}}},
               {"notiz.txt", "text", std::nullopt, {}}});
    Workspace workspace;
    const Found found = scan(workspace, {msg});
    EXPECT_EQ(found.names(), (std::vector<ContainerPath>{{"nachricht.msg", "dezember.xml"},
                                                         {"nachricht.msg", "Weitergeleitet.msg", "innen.xml"}}));
    ASSERT_EQ(found.candidates.size(), 2u);
    EXPECT_EQ(test::read_bytes(found.candidates[1].file), ubl());
    EXPECT_EQ(found.subjects, (std::vector<std::string>{"Rechnung Dezember", "Weitergeleitet"}));
}

TEST(Scanner, RealOutlookMessagesOpen) {
    const fs::path corpus = fs::path(KOLVARO_CORPUS_DIR) / "mail";
    if (!fs::exists(corpus / "unicode.msg")) GTEST_SKIP() << "no corpus";
    Workspace workspace;
    const Found found = scan(workspace, {corpus / "unicode.msg", corpus / "strangeDate.msg"});
    EXPECT_TRUE(found.problems.empty()) << found.problems.front();
    EXPECT_TRUE(found.candidates.empty());  // pictures only
    EXPECT_EQ(found.attachments, 2u);
    ASSERT_EQ(found.subjects.size(), 2u);
    EXPECT_FALSE(found.subjects[0].empty());
}

// --- hostile containers ---------------------------------------------------------------------

bool has_problem(const Found& found, const std::string& part) {
    return std::any_of(found.problems.begin(), found.problems.end(),
                       [&](const std::string& p) { return p.find(part) != std::string::npos; });
}

class ZipBomb : public testing::TestWithParam<bool> {};

TEST_P(ZipBomb, StopsAtTheBoundOfItsKind) {
    TempDir dir;
    const fs::path zip = dir.path() / "bombe.zip";
    write_zero_zip(zip, "bombe.xml", 60ull << 20, GetParam());
    EXPECT_LT(fs::file_size(zip), 1u << 20);
    Workspace workspace;
    const Found found = scan(workspace, {zip});
    EXPECT_TRUE(found.candidates.empty());
    EXPECT_TRUE(has_problem(found, "bombe.zip \u203A bombe.xml: Größer als 50 MB"))
        << testing::PrintToString(found.problems);
    // What was unpacked so far is gone again.
    EXPECT_TRUE(fs::is_empty(workspace.folder()));
}

INSTANTIATE_TEST_SUITE_P(Hostile, ZipBomb, testing::Bool(),
                         [](const auto& info) { return info.param ? "SizeAnnounced" : "SizeOnlyAfterTheData"; });

TEST(Hostile, TotalUnpackedBytesAreBounded) {
    TempDir dir;
    const fs::path zip = dir.path() / "viele.zip";
    write_zip(
        zip,
        {{"a.pdf", std::string(600'000, 'a'), false}, {"b.pdf", std::string(600'000, 'b'), false}, {"c.xml", cii()}});
    Workspace workspace;
    Limits limits;
    limits.total_bytes = 1'000'000;
    const Found found = scan(workspace, {zip}, limits);
    EXPECT_EQ(found.candidates.size(), 1u);  // a.pdf, then the bound
    EXPECT_TRUE(has_problem(found, "Zusammen wurden mehr als 0 MB entpackt"));
}

TEST(Hostile, HundredThousandEntriesStopAtTenThousand) {
    TempDir dir;
    const fs::path zip = dir.path() / "eintraege.zip";
    write_many_member_zip(zip, 100'000);
    Workspace workspace;
    const Found found = scan(workspace, {zip});
    EXPECT_EQ(found.others.size(), MAX_ENTRIES - 1);  // the archive itself is the first entry
    EXPECT_TRUE(has_problem(found, "mehr als 10.000 Einträge gefunden"));
}

TEST(Hostile, DeepNestingStops) {
    TempDir dir;
    std::string bytes = cii();
    std::string name = "rechnung.xml";
    for (int level = 0; level < 12; ++level) {
        const fs::path zip = dir.path() / ("ebene-" + std::to_string(level) + ".zip");
        write_zip(zip, {{name, bytes}});
        bytes = test::read_bytes(zip);
        name = zip.filename().string();
    }
    Workspace workspace;
    const Found found = scan(workspace, {dir.path() / name});
    EXPECT_TRUE(found.candidates.empty());
    EXPECT_TRUE(has_problem(found, "Zu tief verschachtelt (mehr als 8 Ebenen)"));
}

TEST(Hostile, HugeBase64PartStopsAtItsBoundWithoutHoldingIt) {
    TempDir dir;
    // 60 MB decoded, written out piece by piece: the part is never whole in this test either.
    const fs::path file = dir.path() / "gross.eml";
    {
        std::string head = mail("Groß",
                                "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                                "Content-Type: application/xml\r\nContent-Transfer-Encoding: base64\r\n"
                                "Content-Disposition: attachment; filename=\"gross.xml\"\r\n\r\n");
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(head.data(), 1, head.size(), out);
        const std::string line = std::string(76, 'A') + "\r\n";  // 57 zero bytes a line
        for (std::uint64_t written = 0; written < (60ull << 20); written += 57)
            std::fwrite(line.data(), 1, line.size(), out);
        const std::string tail = "--b--\r\n";
        std::fwrite(tail.data(), 1, tail.size(), out);
        std::fclose(out);
    }
    Workspace workspace;
    const Found found = scan(workspace, {file});
    EXPECT_TRUE(found.candidates.empty());
    EXPECT_TRUE(has_problem(found, "gross.eml \u203A gross.xml: Größer als 50 MB"));
}

TEST(Hostile, DeeplyNestedMultipartsStop) {
    TempDir dir;
    std::string body = attachment_part("application/xml", "filename=\"tief.xml\"", cii());
    for (int level = 0; level < 2'000; ++level) {
        std::string boundary = "grenze-";
        boundary += std::to_string(level);
        body = multipart("mixed", boundary, {body});
    }
    Workspace workspace;
    const Found found = scan(workspace, {dir.file("tief.eml", mail("Tief", body))});
    EXPECT_TRUE(found.candidates.empty());
    EXPECT_TRUE(has_problem(found, "tief.eml: Die E-Mail ist zu tief verschachtelt (mehr als 100 Ebenen)"))
        << testing::PrintToString(found.problems);
}

TEST(Hostile, BrokenContainersEndWithAGermanMessage) {
    TempDir dir;
    const fs::path zip = dir.file("kaputt.zip", "PK\x03\x04 nicht wirklich");
    const fs::path msg = dir.file("kaputt.msg", "keine OLE-Datei");
    Workspace workspace;
    const Found found = scan(workspace, {zip, msg});
    EXPECT_TRUE(has_problem(found, "kaputt.zip: Das ZIP-Archiv"));
    EXPECT_TRUE(has_problem(found, "kaputt.msg: Die Datei ist keine lesbare Outlook-Nachricht."));
}

TEST(Workspace, IsPrivateAndGoesWithItsFiles) {
    fs::path folder;
    {
        Workspace workspace;
        folder = workspace.folder();
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        const auto made = workspace.create("../../evil/../x.xml", ".xml");
        std::fclose(made.file);
        EXPECT_EQ(made.path.parent_path().parent_path(), folder);
        EXPECT_EQ(made.path.filename(), "x.xml");
        EXPECT_EQ(fs::status(made.path.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
        // The same name again gets a folder of its own.
        const auto again = workspace.create("x.xml", ".xml");
        std::fclose(again.file);
        EXPECT_NE(again.path, made.path);
        EXPECT_EQ(again.path.filename(), "x.xml");
        const auto second = workspace.create("CON", ".pdf");
        std::fclose(second.file);
        EXPECT_EQ(second.path.parent_path().parent_path(), folder);
        EXPECT_EQ(second.path.filename(), "_CON.pdf");
        Workspace::discard(again.path);
        EXPECT_FALSE(fs::exists(again.path.parent_path()));
    }
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace kolvaro::inbox
