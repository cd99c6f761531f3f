#include "outlook_drop/payloads.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "outlook_drop/text.hpp"
#include "payload_bytes.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;
using namespace kolvaro::outlook_drop;
using namespace kolvaro::outlook_drop::testing;
using namespace std::literals;

namespace {

std::string error_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const DropError& error) {
        return error.what();
    }
    return "(no error)";
}

std::vector<std::string> utf8_paths(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& path : paths) {
        out.push_back(text::path_to_utf8(path));
    }
    return out;
}

// ---- decode_zero_terminated ----

struct DecodeCase {
    const char* label;
    std::string bytes;
    TextEncoding encoding;
    std::size_t unit;
    std::string expected;
    friend void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.label; }
};

class DecodeZeroTerminated : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeZeroTerminated, GivesTheTextBeforeTheFirstZeroUnit) {
    const auto& c = GetParam();
    EXPECT_EQ(decode_zero_terminated(c.bytes, c.encoding, c.unit), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeZeroTerminated,
    ::testing::Values(
        DecodeCase{"wide_one_letter", "\x41\0\0\0"s, TextEncoding::utf16le, 2, "A"},
        DecodeCase{"wide_first_unit_zero", "\0\0\x41\0"s, TextEncoding::utf16le, 2, ""},
        DecodeCase{"wide_zero_high_byte_does_not_end", "M\0\xE4\0r\0z\0\0\0"s, TextEncoding::utf16le, 2, "März"},
        DecodeCase{"wide_zero_across_units_does_not_end", "\x00\x41\x42\x00\0\0"s, TextEncoding::utf16le, 2, "\u4100B"},
        DecodeCase{"wide_unpaired_high_surrogate", "\x00\xD8\x41\x00"s, TextEncoding::utf16le, 2, "\uFFFDA"},
        DecodeCase{"wide_unpaired_low_surrogate", "\x00\xDC"s, TextEncoding::utf16le, 2, "\uFFFD"},
        DecodeCase{"wide_surrogate_pair", "\x3D\xD8\x00\xDE"s, TextEncoding::utf16le, 2, "\U0001F600"},
        DecodeCase{"wide_trailing_odd_byte_is_not_a_unit", "\x41\0\x42"s, TextEncoding::utf16le, 2, "A"},
        DecodeCase{"empty", "", TextEncoding::utf16le, 2, ""},
        DecodeCase{"single_byte_stops_at_zero", "ab\0cd"s, TextEncoding::windows_1252, 1, "ab"},
        DecodeCase{"cp1252_letters_and_euro", "M\xE4rz \x80"s, TextEncoding::windows_1252, 1, "März €"},
        DecodeCase{"cp1252_unassigned_bytes", "\x81\x8D\x8F\x90\x9D"s, TextEncoding::windows_1252, 1,
                   "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"cp1252_high_controls", "\x8A\x9F\x96"s, TextEncoding::windows_1252, 1, "ŠŸ–"}),
    [](const auto& info) { return std::string(info.param.label); });

#if !defined(_WIN32)
TEST(AnsiEncoding, IsWindows1252OutsideWindows) {
    EXPECT_EQ(decode_zero_terminated("R\xE4\x81\0x"s, ANSI_ENCODING, 1), "Rä\uFFFD");
}
#endif

// ---- parse_file_group_descriptor ----

TEST(FileGroupDescriptor, ZeroItemsInFourBytesGiveNoNames) {
    EXPECT_TRUE(parse_file_group_descriptor("\0\0\0\0"s, true).empty());
    EXPECT_TRUE(parse_file_group_descriptor("\0\0\0\0"s, false).empty());
}

TEST(FileGroupDescriptor, NamesComeInRecordOrderEmptyOnesIncluded) {
    std::string block = wide_descriptor({u"Rechnung äöü €.pdf", u"", u"..\\x.xml"});
    block += "trailing bytes are ignored";
    EXPECT_EQ(names_of(parse_file_group_descriptor(block, true)),
              (std::vector<std::string>{"Rechnung äöü €.pdf", "", "..\\x.xml"}));
    EXPECT_EQ(names_of(parse_file_group_descriptor(ansi_descriptor({"A.pdf", "", "b.xml"}), false)),
              (std::vector<std::string>{"A.pdf", "", "b.xml"}));
}

TEST(FileGroupDescriptor, TheSizeCountsOnlyWhenTheFlagSaysSo) {
    const auto sized = parse_file_group_descriptor(
        sized_wide_descriptor({{u"a.xml", 31}, {u"b.pdf", 0x1'0000'0002ull}, {u"c.pdf", 0}}), true);
    EXPECT_EQ(sized, (std::vector<DescribedFile>{{"a.xml", 31}, {"b.pdf", 0x1'0000'0002ull}, {"c.pdf", 0}}));
    // Size fields full of noise, flag clear: no size.
    EXPECT_EQ(parse_file_group_descriptor(wide_descriptor({u"a.xml"}), true),
              (std::vector<DescribedFile>{{"a.xml", std::nullopt}}));
    std::string ansi;
    put_u32(ansi, 1);
    ansi += descriptor_record("r.xml", false, 5);
    EXPECT_EQ(parse_file_group_descriptor(ansi, false), (std::vector<DescribedFile>{{"r.xml", 5}}));
}

TEST(FileGroupDescriptor, AWideNameThatFillsItsFieldKeepsAll260Characters) {
    const std::u16string full(260, u'ß');
    const auto names = names_of(parse_file_group_descriptor(wide_descriptor({full, u"next"}), true));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(text::utf8_to_code_points(names[0]), std::u32string(260, U'ß'));
    EXPECT_EQ(names[1], "next");
}

TEST(FileGroupDescriptor, AnAnsiNameThatFillsItsFieldKeepsAll260Bytes) {
    const auto names = names_of(parse_file_group_descriptor(ansi_descriptor({std::string(260, 'a')}), false));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], std::string(260, 'a'));
}

TEST(FileGroupDescriptor, AThousandItemsAreReadOneMoreIsImplausibleEvenWhenPresent) {
    std::vector<std::u16string> names(1000, u"x.pdf");
    names.back() = u"last.xml";
    const auto parsed = parse_file_group_descriptor(wide_descriptor(names), true);
    ASSERT_EQ(parsed.size(), 1000u);
    EXPECT_EQ(parsed.back().name, "last.xml");

    names.push_back(u"y.pdf");
    EXPECT_EQ(error_of([&] { parse_file_group_descriptor(wide_descriptor(names), true); }),
              "Der Outlook-Dateideskriptor enthält unplausibel viele Dateien.");
}

struct ShortDescriptorCase {
    const char* label;
    std::string block;
    bool wide;
    std::string message;
    friend void PrintTo(const ShortDescriptorCase& c, std::ostream* out) { *out << c.label; }
};

class ShortDescriptor : public ::testing::TestWithParam<ShortDescriptorCase> {};

TEST_P(ShortDescriptor, Fails) {
    const auto& c = GetParam();
    EXPECT_EQ(error_of([&] { parse_file_group_descriptor(c.block, c.wide); }), c.message);
}

std::string counted(std::uint32_t count, std::size_t length) {
    std::string block;
    put_u32(block, count);
    block.resize(length, 'x');
    return block;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortDescriptor,
    ::testing::Values(
        ShortDescriptorCase{"empty", "", true, "Der Outlook-Dateideskriptor ist zu kurz."},
        ShortDescriptorCase{"three_bytes", "\1\0\0"s, false, "Der Outlook-Dateideskriptor ist zu kurz."},
        ShortDescriptorCase{"wide_two_in_1000_bytes", counted(2, 1000), true,
                            "Der Outlook-Dateideskriptor ist unvollständig (1000 statt mindestens 1188 Bytes)."},
        ShortDescriptorCase{"ansi_one_byte_missing", counted(1, 335), false,
                            "Der Outlook-Dateideskriptor ist unvollständig (335 statt mindestens 336 Bytes)."},
        ShortDescriptorCase{"count_without_records", counted(1, 4), true,
                            "Der Outlook-Dateideskriptor ist unvollständig (4 statt mindestens 596 Bytes)."},
        ShortDescriptorCase{"huge_count", counted(0xFFFFFFFFu, 4), true,
                            "Der Outlook-Dateideskriptor enthält unplausibel viele Dateien."}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- parse_hdrop ----

struct HdropCase {
    const char* label;
    std::string block;
    std::vector<std::string> paths;
    friend void PrintTo(const HdropCase& c, std::ostream* out) { *out << c.label; }
};

class Hdrop : public ::testing::TestWithParam<HdropCase> {};

TEST_P(Hdrop, GivesThePathsInListOrder) {
    EXPECT_EQ(utf8_paths(parse_hdrop(GetParam().block)), GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Hdrop,
    ::testing::Values(
        HdropCase{
            "wide_two_paths", dropfiles(20, true, utf16le(u"D:\\a.pdf\0D:\\b.xml\0\0"sv)), {"D:\\a.pdf", "D:\\b.xml"}},
        HdropCase{"wide_umlauts_and_spaces_untrimmed",
                  dropfiles(20, true, utf16le(u" C:\\Rechnung März.pdf \0\0"sv)),
                  {" C:\\Rechnung März.pdf "}},
        HdropCase{"text_after_double_zero_counts",
                  dropfiles(20, true, utf16le(u"a.pdf\0\0b.xml\0\0\0c"sv)),
                  {"a.pdf", "b.xml", "c"}},
        HdropCase{"list_without_terminator", dropfiles(20, true, utf16le(u"a.pdf"sv)), {"a.pdf"}},
        HdropCase{"wide_trailing_odd_byte", dropfiles(20, true, utf16le(u"a\0"sv) + "\x41"), {"a", "\uFFFD"}},
        HdropCase{"empty_list", dropfiles(20, true, utf16le(u"\0\0"sv)), {}},
        HdropCase{"ansi_list", dropfiles(20, false, "C:\\x.pdf\0C:\\y.xml\0\0"s), {"C:\\x.pdf", "C:\\y.xml"}},
        HdropCase{"offset_past_padding", dropfiles(24, true, "\xFF\xFF\xFF\xFF"s + utf16le(u"p.pdf\0\0"sv)), {"p.pdf"}},
        HdropCase{"offset_into_header_reads_from_there", dropfiles(12, false, "x.pdf\0\0"s), {"\x01", "x.pdf"}}),
    [](const auto& info) { return std::string(info.param.label); });

#if !defined(_WIN32)
TEST(HdropAnsi, IsReadAsWindows1252OutsideWindows) {
    EXPECT_EQ(utf8_paths(parse_hdrop(dropfiles(20, false, "C:\\M\xE4rz\x81.pdf\0\0"s))),
              std::vector<std::string>{"C:\\März\uFFFD.pdf"});
}
#endif

TEST(HdropErrors, ShortBlocksAndBadOffsetsFail) {
    const std::string block = dropfiles(20, true, utf16le(u"D:\\a.pdf\0\0"sv));
    EXPECT_EQ(error_of([] { parse_hdrop(std::string(19, '\0')); }), "Die Explorer-Dropdaten sind zu kurz.");
    EXPECT_EQ(
        error_of([&] { parse_hdrop(dropfiles(static_cast<std::uint32_t>(block.size()), true, block.substr(20))); }),
        "Die Explorer-Dropdaten enthalten einen ungültigen Offset.");
    EXPECT_EQ(error_of([] { parse_hdrop(dropfiles(20, true, "")); }),
              "Die Explorer-Dropdaten enthalten einen ungültigen Offset.");
    EXPECT_EQ(error_of([] { parse_hdrop(dropfiles(0xFFFFFFFFu, true, "abcd")); }),
              "Die Explorer-Dropdaten enthalten einen ungültigen Offset.");
}

// ---- safe_attachment_filename ----

struct SafeNameCase {
    const char* label;
    std::string name;
    std::size_t index;
    std::string expected;
    friend void PrintTo(const SafeNameCase& c, std::ostream* out) { *out << c.label; }
};

class SafeName : public ::testing::TestWithParam<SafeNameCase> {};

TEST_P(SafeName, IsABareNameWindowsAccepts) {
    const auto& c = GetParam();
    EXPECT_EQ(safe_attachment_filename(c.name, c.index), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeName,
    ::testing::Values(SafeNameCase{"parent_folders_dropped", "..\\..\\Rechnung.pdf", 0, "Rechnung.pdf"},
                      SafeNameCase{"forward_slashes_dropped", "/etc/cron.d/x.xml", 0, "x.xml"},
                      SafeNameCase{"absolute_windows_path", "C:\\Windows\\System32\\evil.pdf", 0, "evil.pdf"},
                      SafeNameCase{"drive_relative", "C:evil.pdf", 0, "C_evil.pdf"},
                      SafeNameCase{"colon_and_question_mark", "Rechnung: März?.pdf", 0, "Rechnung_ März_.pdf"},
                      SafeNameCase{"one_underscore_per_run", "a<>|b.xml", 0, "a_b.xml"},
                      SafeNameCase{"control_characters", "a\x01\x1F\tb.pdf", 0, "a_b.pdf"},
                      SafeNameCase{"alternate_data_stream", "a.pdf:Zone.Identifier", 0, "a.pdf_Zone.Identifier"},
                      SafeNameCase{"spaces_and_stops_trimmed_no_suffix_left", "  .pdf ", 0, "pdf"},
                      SafeNameCase{"unicode_white_space_trimmed", "\u3000\u00A0 Rechnung.pdf\t\n", 0, "Rechnung.pdf"},
                      SafeNameCase{"trailing_stop_trimmed", "Rechnung.pdf.", 0, "Rechnung.pdf"},
                      SafeNameCase{"empty_gets_numbered", "", 2, "Outlook-Anhang-3"},
                      SafeNameCase{"dot_dot_gets_numbered", "..", 0, "Outlook-Anhang-1"},
                      SafeNameCase{"folder_only_gets_numbered", "Anhänge\\", 4, "Outlook-Anhang-5"},
                      SafeNameCase{"only_forbidden_is_an_underscore", "???", 0, "_"},
                      SafeNameCase{"device_with_extension", "CON.pdf", 0, "_CON.pdf"},
                      SafeNameCase{"device_lower_case_double_suffix", "con.tar.gz", 0, "_con.tar.gz"},
                      SafeNameCase{"device_without_extension", "LPT1", 0, "_LPT1"},
                      // Shown as "evilexe.jpg" with the override in place.
                      SafeNameCase{"right_to_left_override", "evil\u202Egpj.exe", 0, "evil_gpj.exe"},
                      SafeNameCase{"direction_isolates_and_marks", "a\u2066\u200Fb\u2069.pdf", 0, "a_b_.pdf"},
                      SafeNameCase{"device_mixed_case", "Com9.xml", 0, "_Com9.xml"},
                      SafeNameCase{"device_behind_folders", "x\\AUX.xml", 0, "_AUX.xml"},
                      SafeNameCase{"device_space_before_stop", "nul .pdf", 0, "_nul .pdf"},
                      SafeNameCase{"device_after_trimming", " PRN. ", 0, "_PRN"},
                      SafeNameCase{"device_superscript_port", "LPT\u00B9.pdf", 0, "_LPT\u00B9.pdf"},
                      SafeNameCase{"not_a_device_longer_stem", "CONSOLE.pdf", 0, "CONSOLE.pdf"},
                      SafeNameCase{"not_a_device_port_ten", "COM10.pdf", 0, "COM10.pdf"},
                      SafeNameCase{"not_a_device_port_zero", "LPT0.xml", 0, "LPT0.xml"},
                      SafeNameCase{"not_a_device_prefix", "Auxiliar.pdf", 0, "Auxiliar.pdf"},
                      SafeNameCase{"invalid_utf8_replaced", "a\xFF.pdf", 0, "a\uFFFD.pdf"}),
    [](const auto& info) { return std::string(info.param.label); });

// The suffix decides whether a dropped file is taken: a long name loses the end of its stem.
TEST(SafeNameLength, IsCutTo240CodePointsKeepingTheSuffix) {
    EXPECT_EQ(safe_attachment_filename(std::string(300, 'a') + ".pdf", 0), std::string(236, 'a') + ".pdf");
    EXPECT_EQ(safe_attachment_filename(std::string(241, 'a') + ".XML", 0), std::string(236, 'a') + ".XML");
    EXPECT_EQ(safe_attachment_filename(std::string(236, 'a') + ".pdf", 0), std::string(236, 'a') + ".pdf");
    const std::string umlauts = text::code_points_to_utf8(std::u32string(250, U'ä')) + ".pdf";
    EXPECT_EQ(text::utf8_to_code_points(safe_attachment_filename(umlauts, 0)), std::u32string(236, U'ä') + U".pdf");
    // The cut may leave a space before the suffix: it comes after the trimming.
    const std::string spaced = std::string(235, 'b') + "  c.pdf";
    EXPECT_EQ(safe_attachment_filename(spaced, 0), std::string(235, 'b') + " .pdf");
    // A suffix too long to keep is cut like the rest; a defused device name keeps its underscore.
    EXPECT_EQ(safe_attachment_filename("CON." + std::string(300, 'x'), 0), "_CON." + std::string(235, 'x'));
}

// ---- fit_to_path_length ----

TEST(FitToPathLength, ShortensTheStemUntilThePathAndACounterFit) {
    const std::filesystem::path dir =
        text::path_from_utf8("C:/Users/Sachbearbeiterin/AppData/Local/Temp/Kolvaro-Outlook-a1b2c3");
    const std::size_t dir_units = text::path_to_utf8(dir).size() + 1;  // ASCII, and the separator
    const std::string long_name = std::string(236, 'r') + ".pdf";
    const std::string fitted = fit_to_path_length(dir, long_name);
    EXPECT_EQ(fitted, std::string(MAX_PLAIN_PATH_UNITS - dir_units - 7 - 4, 'r') + ".pdf");
    EXPECT_EQ(fit_to_path_length(dir, "Rechnung.pdf"), "Rechnung.pdf");
    // Characters outside the BMP take two units; a cut never ends in a space or a dot.
    const std::string emoji = text::code_points_to_utf8(std::u32string(200, U'\U0001F600')) + ".xml";
    const auto cut = text::utf8_to_code_points(fit_to_path_length(dir, emoji));
    EXPECT_EQ(cut, std::u32string((MAX_PLAIN_PATH_UNITS - dir_units - 7 - 4) / 2, U'\U0001F600') + U".xml");
    const std::string dotted = std::string(10, 'x') + ". . ." + std::string(250, 'y') + ".pdf";
    EXPECT_EQ(fit_to_path_length(dir, dotted, dir_units + 7 + 4 + 13), std::string(10, 'x') + ".pdf");
    // A folder that leaves no useful room changes nothing; the write then fails with a reason.
    EXPECT_EQ(fit_to_path_length(dir, long_name, dir_units + 7 + 4 + MIN_FITTED_STEM - 1), long_name);
}

// ---- suffix rule ----

TEST(Suffix, FollowsTheLastDotRule) {
    const std::vector<std::pair<std::string, std::string>> cases{{"Rechnung.pdf", ".pdf"},
                                                                 {"archiv.tar.gz", ".gz"},
                                                                 {"README", ""},
                                                                 {".hidden", ""},
                                                                 {"name.", ""},
                                                                 {"a.b.", ""},
                                                                 {"x.PDF", ".PDF"}};
    for (const auto& [name, suffix] : cases) {
        EXPECT_EQ(filename_suffix(name), suffix) << name;
    }
    EXPECT_TRUE(has_supported_suffix("x.PDF"));
    EXPECT_TRUE(has_supported_suffix("a.b.Xml"));
    EXPECT_FALSE(has_supported_suffix("pdf"));
    EXPECT_FALSE(has_supported_suffix(".pdf"));
    EXPECT_FALSE(has_supported_suffix("x.pdf.docx"));
    // What the inbox opens: a whole Outlook message, a saved mail, an archive.
    EXPECT_TRUE(has_supported_suffix("Rechnung März.msg"));
    EXPECT_TRUE(has_supported_suffix("a.EML"));
    EXPECT_TRUE(has_supported_suffix("rechnungen.zip"));
}

// ---- unique_destination ----

class UniqueDestination : public ::testing::Test {
protected:
    kolvaro::test::TempDir temp_;
    const fs::path dir_ = temp_.path();
    void touch(const std::string& name) const { std::ofstream(dir_ / text::path_from_utf8(name)) << "x"; }
    std::string unique(std::string_view name) const {
        return text::path_to_utf8(unique_destination(dir_, name).lexically_relative(dir_));
    }
};

TEST_F(UniqueDestination, TakesTheNameOrCountsFromTwo) {
    EXPECT_EQ(unique("Rechnung.pdf"), "Rechnung.pdf");
    touch("Rechnung.pdf");
    touch("Rechnung (2).pdf");
    EXPECT_EQ(unique("Rechnung.pdf"), "Rechnung (3).pdf");
    touch("README");
    EXPECT_EQ(unique("README"), "README (2)");
    touch("archiv.tar.gz");
    EXPECT_EQ(unique("archiv.tar.gz"), "archiv.tar (2).gz");
    touch(".hidden");
    EXPECT_EQ(unique(".hidden"), ".hidden (2)");
    touch("März €.xml");
    EXPECT_EQ(unique("März €.xml"), "März € (2).xml");
    EXPECT_EQ(unique_destination(dir_, "a.pdf").parent_path(), dir_);
}

TEST_F(UniqueDestination, AFolderOfThatNameCountsAsTaken) {
    fs::create_directory(dir_ / "Rechnung.pdf");
    EXPECT_EQ(unique("Rechnung.pdf"), "Rechnung (2).pdf");
}

#if !defined(_WIN32)
TEST_F(UniqueDestination, ADanglingLinkCountsAsTaken) {
    fs::create_symlink(dir_ / "nowhere", dir_ / "a.xml");
    EXPECT_EQ(unique("a.xml"), "a (2).xml");
}
#endif

TEST_F(UniqueDestination, FailsWhenEveryCounterIsTaken) {
#if defined(_WIN32)
    GTEST_SKIP() << "10,000 files take some 40 s under Wine; the rule is the same everywhere";
#endif
    touch("x.pdf");
    for (int n = 2; n <= 9999; ++n) {
        touch("x (" + std::to_string(n) + ").pdf");
    }
    EXPECT_EQ(error_of([&] { unique_destination(dir_, "x.pdf"); }),
              "Es konnte kein freier Dateiname für den Outlook-Anhang erzeugt werden.");
    EXPECT_THROW(unique_destination(dir_, "x.pdf"), DropIoError);
}

TEST_F(UniqueDestination, RefusesAnythingButABareName) {
    for (const char* name : {"", ".", "..", "../x.pdf", "sub/x.pdf", "/tmp/x.pdf"}) {
        EXPECT_THROW(unique_destination(dir_, name), DropIoError) << name;
    }
}

// ---- read_stream and read_medium_bytes ----

// Serves `length` bytes of a pattern, in pieces of at most `piece` bytes, and records each request.
class FakeStream : public ByteStream {
public:
    FakeStream(std::uint64_t length, std::optional<std::uint64_t> announced, std::size_t piece = SIZE_MAX)
        : length_(length), announced_(announced), piece_(piece) {}
    std::optional<std::uint64_t> announced_size() override { return announced_; }
    std::size_t read(char* buffer, std::size_t count) override {
        requests.push_back(count);
        if (fail_on_read == requests.size()) {
            throw DropError("IStream::Read fehlgeschlagen");
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({count, piece_, length_ - served_}));
        for (std::size_t i = 0; i < n; ++i) {
            buffer[i] = static_cast<char>('a' + (served_ + i) % 26);
        }
        served_ += n;
        return n;
    }
    std::vector<std::size_t> requests;
    std::size_t fail_on_read = 0;  // 1-based; 0 never

private:
    std::uint64_t length_;
    std::optional<std::uint64_t> announced_;
    std::size_t piece_;
    std::uint64_t served_ = 0;
};

constexpr std::size_t MiB = 1'048'576;

bool is_pattern(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != static_cast<char>('a' + i % 26)) {
            return false;
        }
    }
    return true;
}

TEST(ReadStream, WithoutASizeReadsWholeRequestsUntilNothingComes) {
    FakeStream stream(3 * MiB + 17, std::nullopt);
    const std::string bytes = read_stream(stream);
    EXPECT_EQ(bytes.size(), 3 * MiB + 17);
    EXPECT_TRUE(is_pattern(bytes));
    EXPECT_EQ(stream.requests, (std::vector<std::size_t>{MiB, MiB, MiB, MiB, MiB}));
}

TEST(ReadStream, AKnownSizeBoundsEveryRequestAndEndsWithoutAnExtraRead) {
    FakeStream stream(MiB + 10, MiB + 10, 600'000);
    const std::string bytes = read_stream(stream);
    EXPECT_EQ(bytes.size(), MiB + 10);
    EXPECT_TRUE(is_pattern(bytes));
    EXPECT_EQ(stream.requests, (std::vector<std::size_t>{MiB, MiB + 10 - 600'000}));
}

TEST(ReadStream, SizeZeroReadsNothing) {
    FakeStream stream(50, 0);
    EXPECT_EQ(read_stream(stream), "");
    EXPECT_TRUE(stream.requests.empty());
}

TEST(ReadStream, AStreamThatEndsEarlyGivesWhatItHad) {
    FakeStream stream(4, 10);
    EXPECT_EQ(read_stream(stream), "abcd");
}

TEST(ReadStream, AStreamLongerThanAnnouncedIsReadAsFarAsAnnounced) {
    FakeStream stream(100, 10);
    EXPECT_EQ(read_stream(stream), "abcdefghij");
    EXPECT_EQ(stream.requests, std::vector<std::size_t>{10});
}

TEST(ReadStream, AnOversizedAnnouncementFailsBeforeAnyRead) {
    FakeStream stream(10, MAX_ATTACHMENT_BYTES + 1);
    EXPECT_EQ(error_of([&] { read_stream(stream); }), "Der Outlook-Anhang ist größer als 100 MB.");
    EXPECT_TRUE(stream.requests.empty());
}

TEST(ReadStream, ExactlyTheLimitIsAcceptedOneByteMoreIsNot) {
    FakeStream exact(MAX_ATTACHMENT_BYTES, MAX_ATTACHMENT_BYTES);
    EXPECT_EQ(read_stream(exact).size(), MAX_ATTACHMENT_BYTES);
    EXPECT_EQ(exact.requests.size(), 100u);

    // Without an announced size the running total stops the reading as soon as it passes.
    FakeStream over(MAX_ATTACHMENT_BYTES + 1, std::nullopt);
    EXPECT_EQ(error_of([&] { read_stream(over); }), "Der Outlook-Anhang ist größer als 100 MB.");
    EXPECT_EQ(over.requests.size(), 101u);

    // A stream that lies about its size is stopped all the same.
    FakeStream liar(10 * MAX_ATTACHMENT_BYTES, std::nullopt, 3 * MiB);
    EXPECT_THROW(read_stream(liar), DropError);
    EXPECT_EQ(liar.requests.size(), 101u);
}

TEST(ReadStream, AFailingReadIsPassedOn) {
    FakeStream stream(3 * MiB, std::nullopt);
    stream.fail_on_read = 2;
    EXPECT_EQ(error_of([&] { read_stream(stream); }), "IStream::Read fehlgeschlagen");
}

TEST(ReadMedium, MemoryBlocksUpToTheLimit) {
    EXPECT_EQ(read_medium_bytes(MemoryBlock{"abc\0d"sv}), "abc\0d"s);
    EXPECT_EQ(read_medium_bytes(MemoryBlock{}), "");
    const std::string block(MAX_ATTACHMENT_BYTES + 1, 'x');
    EXPECT_EQ(read_medium_bytes(MemoryBlock{std::string_view(block).substr(1)}).size(), MAX_ATTACHMENT_BYTES);
    EXPECT_EQ(error_of([&] { read_medium_bytes(MemoryBlock{block}); }), "Der Outlook-Anhang ist größer als 100 MB.");
}

// A descriptor's file size keeps the padding of a rounded-up block, or of a stream over it, out.
TEST(ReadMedium, TheFileSizeCutsThePaddingAndNeverAddsBytes) {
    const std::string padded = "<Invoice>31 bytes of XML</Invoice>" + std::string(4096, '\0');
    EXPECT_EQ(read_medium_bytes(MemoryBlock{padded}, 34), padded.substr(0, 34));
    FakeStream stream(4127, std::nullopt);
    EXPECT_EQ(read_medium_bytes(std::ref(static_cast<ByteStream&>(stream)), 31).size(), 31u);
    EXPECT_EQ(read_medium_bytes(MemoryBlock{"short"sv}, 100), "short");
    EXPECT_EQ(read_medium_bytes(MemoryBlock{"all"sv}, std::nullopt), "all");
    // A block past the limit whose file is within it is fine.
    const std::string rounded(MAX_ATTACHMENT_BYTES + 4096, 'x');
    EXPECT_EQ(read_medium_bytes(MemoryBlock{rounded}, MAX_ATTACHMENT_BYTES).size(), MAX_ATTACHMENT_BYTES);
}

TEST(ReadMedium, StreamsAndOtherKinds) {
    FakeStream stream(5, std::nullopt);
    EXPECT_EQ(read_medium_bytes(std::ref(static_cast<ByteStream&>(stream))), "abcde");
    EXPECT_EQ(error_of([] { read_medium_bytes(OtherMedium{"TYMED_FILE (2)"}); }),
              "Unbekannter Outlook-Datenträger: TYMED_FILE (2)");
}

}  // namespace
