// Every writer of kolvaro-inspect refuses a target that is not a regular file, here a FIFO and a
// link to one (a device is refused by the same test; no test writes near a real one). Renaming a
// finished file onto such a target would replace it, and opening a FIFO would block.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "inspect_test_support.hpp"

namespace kolvaro::inspect {
namespace {

using test::EXAMPLES_DIR;
using test::invoke;
using test::Outcome;
using test::TempDir;
namespace fs = std::filesystem;

const std::string REFUSED =
    "Das Ziel ist keine gewöhnliche Datei, sondern ein Gerät, eine Pipe oder ein Socket; es wird nicht ersetzt.";

std::string invoice_with_attachment() {
    return R"(<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100">
<rsm:ExchangedDocument><ram:ID>R-1</ram:ID><ram:TypeCode>380</ram:TypeCode></rsm:ExchangedDocument>
<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement>
<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>A-1</ram:IssuerAssignedID><ram:TypeCode>916</ram:TypeCode>
<ram:AttachmentBinaryObject mimeCode="text/plain" filename="notiz.txt">aGFsbG8=</ram:AttachmentBinaryObject>
</ram:AdditionalReferencedDocument></ram:ApplicableHeaderTradeAgreement></rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>)";
}

struct TargetCase {
    const char* name;
    std::vector<std::string> before_target;  // the command up to its target
    const char* message_start;
};

// Named in test output by what the case is about, not by its bytes.
void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class SpecialTarget : public ::testing::TestWithParam<std::tuple<TargetCase, const char*>> {};

TEST_P(SpecialTarget, IsRefusedAndLeftAsItWas) {
    const auto& [command, kind] = GetParam();
    TempDir dir;
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::path target = fifo;
    if (std::string(kind) != "Fifo") {
        target = dir.path() / "link";
        fs::create_symlink(fifo, target);
    }
    const std::string source = command.before_target.front() == "--render"
                                   ? (EXAMPLES_DIR / "rechnung-zugferd.pdf").string()
                                   : dir.file("rechnung.xml", invoice_with_attachment()).string();
    std::vector<std::string> args = command.before_target;
    args.push_back(target.string());
    args.push_back(source);
    const Outcome r = invoke(args);
    EXPECT_EQ(r.status, EXIT_SOME_FAILED);
    // The image's message names the target on a line of its own.
    const std::string named = std::string(command.name) == "Render" ? target.string() + "\n" : "";
    EXPECT_EQ(r.err, command.message_start + named + REFUSED + "\n");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    if (target != fifo) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
    }
    // Nothing left beside it.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    std::set<std::string> expected = {"pipe"};
    if (target != fifo) expected.insert("link");
    if (fs::path(source).parent_path() == dir.path()) expected.insert("rechnung.xml");
    EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, SpecialTarget,
    ::testing::Combine(
        ::testing::Values(TargetCase{"ExtractXml", {"--extract-xml"}, "Die XML konnte nicht gespeichert werden:\n"},
                          TargetCase{"ExtractAttachment",
                                     {"--extract-attachment", "0"},
                                     "Die Anlage konnte nicht gespeichert werden:\n"},
                          TargetCase{"ExportPdf", {"--export-pdf"}, "Die PDF konnte nicht gespeichert werden:\n"},
                          TargetCase{"Render", {"--render"}, "Das Bild konnte nicht gespeichert werden:\n"}),
        ::testing::Values("Fifo", "LinkToFifo")),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + std::string(std::get<1>(info.param)); });

// A write that fails on the way (here at a file size limit, as on a full disk) leaves the earlier
// file whole and nothing beside it.
class FailingWrite : public ::testing::TestWithParam<const char*> {};

TEST_P(FailingWrite, KeepsTheEarlierFile) {
    TempDir dir;
    const std::string which = GetParam();
    std::string xml = invoice_with_attachment();
    const std::string big(20'000, 'x');
    // An attachment of 20,000 bytes ("eHh4" is "xxx" in base64), and an XML as long.
    std::string encoded;
    for (std::size_t i = 0; i < big.size() / 3; ++i) encoded += "eHh4";
    xml.replace(xml.find("aGFsbG8="), 8, encoded);
    const auto source = dir.file("rechnung.xml", xml);
    const auto target = dir.file("alt.bin", "die frühere Datei");

    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limited = before;
    limited.rlim_cur = 4096;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Outcome r = which == "ExtractXml" ? invoke({"--extract-xml", target.string(), source.string()})
                                            : invoke({"--extract-attachment", "0", target.string(), source.string()});
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(r.status, EXIT_SOME_FAILED);
    EXPECT_EQ(r.err, std::string(which == "ExtractXml" ? "Die XML" : "Die Anlage") +
                         " konnte nicht gespeichert werden:\nDie Datei ist für den Datenträger zu groß.\n");
    EXPECT_EQ(test::read_bytes(target), "die frühere Datei");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"alt.bin", "rechnung.xml"}));
}

INSTANTIATE_TEST_SUITE_P(Extracts, FailingWrite, ::testing::Values("ExtractXml", "ExtractAttachment"));

}  // namespace
}  // namespace kolvaro::inspect
