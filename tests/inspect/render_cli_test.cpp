// kolvaro-inspect --render: the first preview source's page as a PNG, or a German message.
#include "inspect/inspect_cli.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "inspect_test_support.hpp"

namespace kolvaro::inspect {
namespace {

using test::EXAMPLES_DIR;
using test::invoke;
using test::Outcome;
using test::TempDir;
namespace fs = std::filesystem;

// Width and height from the PNG's header chunk; (0, 0) when the bytes are no PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

struct RenderCase {
    const char* name;
    std::vector<std::string> options;  // between the target and the file
    std::uint32_t width, height;       // of the A4 example page, 595.28 × 841.89 pt
};

void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderWrites : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderWrites, APngOfTheExactSize) {
    TempDir dir;
    const fs::path target = dir.path() / "seite.png";
    std::vector<std::string> args{"--render", target.string()};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.push_back((EXAMPLES_DIR / "rechnung-zugferd.pdf").string());
    const Outcome r = invoke(args);
    ASSERT_EQ(r.status, EXIT_ALL_READ) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(png_size(test::read_bytes(target)), std::make_pair(GetParam().width, GetParam().height));
}

INSTANTIATE_TEST_SUITE_P(
    Options, RenderWrites,
    ::testing::Values(RenderCase{"Defaults", {}, 595, 842}, RenderCase{"Scale", {"--scale", "2"}, 1191, 1684},
                      RenderCase{"PageAndScale", {"--page", "1", "--scale", "0.5"}, 298, 421},
                      RenderCase{"ScaleThenPage", {"--scale", "1.6792", "--page", "1"}, 1000, 1414}),
    [](const auto& info) { return std::string(info.param.name); });

struct RenderFailure {
    const char* name;
    std::vector<std::string> options;
    int status;
    const char* message_part;
};

void PrintTo(const RenderFailure& c, std::ostream* os) {
    *os << c.name;
}

class RenderFails : public ::testing::TestWithParam<RenderFailure> {};

// Each case: the status, the German message on stderr, nothing on stdout, no image written.
TEST_P(RenderFails, WithGermanMessage) {
    const std::string which = GetParam().name;
    TempDir dir;
    fs::path source = EXAMPLES_DIR / "rechnung-zugferd.pdf";
    fs::path target = dir.path() / "seite.png";
    if (which == "XmlInvoice") source = EXAMPLES_DIR / "rechnung-cii.xml";
    if (which == "MissingFile") source = dir.path() / "fehlt.pdf";
    if (which == "NotAPdf") source = dir.file("text.pdf", "Nur Text, keine PDF.");
    if (which == "UnwritableTarget") target = dir.path() / "kein-ordner" / "seite.png";
    if (which == "TargetInsideAFile") target = dir.file("datei.txt", "x") / "seite.png";
    if (which == "TargetIsAFolder") {
        target = dir.path() / "ordner.png";
        fs::create_directory(target);
    }
    std::vector<std::string> args{"--render", target.string()};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.push_back(source.string());
    const Outcome r = invoke(args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().message_part), std::string::npos) << r.err;
    if (which != "TargetIsAFolder") {
        EXPECT_FALSE(fs::exists(target));
    }
    // No half-written image or intermediate file is left behind.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
    std::erase_if(left, [](const std::string& name) {
        return name == "datei.txt" || name == "ordner.png" || name == "text.pdf";
    });
    EXPECT_EQ(left, std::vector<std::string>{}) << which;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFails,
    ::testing::Values(
        RenderFailure{"XmlInvoice", {}, EXIT_SOME_FAILED, "Für diese Datei ist keine PDF-Ansicht verfügbar."},
        RenderFailure{"MissingFile",
                      {},
                      EXIT_SOME_FAILED,
                      "Die PDF-Vorschau konnte nicht geöffnet werden: Die Datei wurde nicht gefunden."},
        RenderFailure{"NotAPdf",
                      {},
                      EXIT_SOME_FAILED,
                      "Die PDF-Vorschau konnte nicht geöffnet werden: Die Datei ist beschädigt oder "
                      "keine PDF."},
        RenderFailure{
            "PageBeyondTheEnd", {"--page", "2"}, EXIT_SOME_FAILED, "Die PDF hat keine Seite 2, sondern 1 Seite."},
        RenderFailure{
            "TooLarge", {"--scale", "80"}, EXIT_SOME_FAILED, "Die PDF-Seite konnte nicht dargestellt werden: "},
        // Refused before the page is drawn, with the reason in German.
        RenderFailure{"UnwritableTarget", {}, EXIT_SOME_FAILED, "Das Bild konnte nicht gespeichert werden:\n"},
        RenderFailure{"TargetInsideAFile", {}, EXIT_SOME_FAILED, "\nDer Zielordner existiert nicht.\n"},
        RenderFailure{"TargetIsAFolder", {}, EXIT_SOME_FAILED, "\nDas Ziel ist ein Ordner.\n"},
        RenderFailure{"PageZero", {"--page", "0"}, EXIT_USAGE, "--page erwartet eine Seitennummer"},
        RenderFailure{"PageNotANumber", {"--page", "eins"}, EXIT_USAGE, "--page erwartet"},
        RenderFailure{"ScaleZero", {"--scale", "0"}, EXIT_USAGE, "--scale erwartet eine positive"},
        RenderFailure{"ScaleNaN", {"--scale", "nan"}, EXIT_USAGE, "--scale erwartet"},
        RenderFailure{"ScaleWithComma", {"--scale", "1,5"}, EXIT_USAGE, "--scale erwartet"},
        RenderFailure{"OptionWithoutValue", {"--page"}, EXIT_USAGE, "erwartet einen Wert"},
        RenderFailure{"UnknownOption", {"--dpi", "150"}, EXIT_USAGE, "versteht nur --page und --scale"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Render, APpmTargetGetsUncompressedRgb) {
    TempDir dir;
    const fs::path target = dir.path() / "seite.PPM";
    const Outcome r =
        invoke({"--render", target.string(), "--scale", "0.5", (EXAMPLES_DIR / "rechnung-zugferd.pdf").string()});
    ASSERT_EQ(r.status, EXIT_ALL_READ) << r.err;
    const std::string ppm = test::read_bytes(target);
    const std::string header = "P6\n298 421\n255\n";
    ASSERT_EQ(ppm.substr(0, header.size()), header);
    ASSERT_EQ(ppm.size(), header.size() + 298u * 421u * 3u);
    // The top left corner lies in the example's dark blue header band.
    const auto channel = [&](std::size_t i) { return static_cast<unsigned char>(ppm[header.size() + i]); };
    EXPECT_LT(channel(0), channel(2));  // more blue than red
    EXPECT_LT(channel(2), 160);
}

TEST(Render, AnExistingImageIsReplacedWhole) {
    TempDir dir;
    const fs::path target = dir.file("seite.png", "altes Bild");
    const Outcome r =
        invoke({"--render", target.string(), "--scale", "0.5", (EXAMPLES_DIR / "rechnung-zugferd.pdf").string()});
    ASSERT_EQ(r.status, EXIT_ALL_READ) << r.err;
    EXPECT_EQ(png_size(test::read_bytes(target)), std::make_pair(298u, 421u));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Render, WithoutFileIsAUsageError) {
    const Outcome r = invoke({"--render", "seite.png"});
    EXPECT_EQ(r.status, EXIT_USAGE);
    EXPECT_NE(r.err.find("--render erwartet ein Ziel und eine Datei."), std::string::npos);
}

TEST(Render, NeverWritesOverTheFileItOpened) {
    TempDir dir;
    const std::string original = test::read_bytes(EXAMPLES_DIR / "rechnung-zugferd.pdf");
    const auto pdf = dir.file("rechnung.pdf", original);
    const Outcome r = invoke({"--render", pdf.string(), pdf.string()});
    EXPECT_EQ(r.status, EXIT_SOME_FAILED);
    EXPECT_NE(r.err.find("nicht über die geöffnete Datei"), std::string::npos) << r.err;
    EXPECT_EQ(test::read_bytes(pdf), original);
}

}  // namespace
}  // namespace kolvaro::inspect
