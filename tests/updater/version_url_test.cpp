// Versions, the URL policy, read_limited and the manifest's fields: no network.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "updater/updater.hpp"

namespace kolvaro::updater {
namespace {

// Pins down what the updater accepts and refuses, and the exact German messages it refuses with,
// by calling its functions on values built here. Most checks are tables: a row struct feeds a
// parameterised test whose body compares either a result or a message. The messages come through
// error_of, which runs a call and hands back the UpdateError text, or "(no error)" when nothing
// was thrown, so a missing refusal shows up as a plain string mismatch. Exceptions of another type
// pass through it and fail the test. The manifest tests start from one valid set of fields and
// change it, so the checks on versions and addresses come into play again there.
std::string error_of(const auto& call) {
    try {
        call();
    } catch (const UpdateError& error) {
        return error.what();
    }
    return "(no error)";
}

// --- version_tuple ------------------------------------------------------------------------

struct VersionCase {
    // A C string, so a row cannot hold a NUL byte: the value would end there. That case has its
    // own test with an explicit length.
    const char* value;
    std::optional<VersionTuple> expected;  // empty: refused
    // Must be set whenever expected is empty, because the test appends it to a std::string and a
    // null pointer there is undefined behaviour.
    const char* shown = nullptr;           // the quoted value in the message, when refused
};

// GoogleTest finds this overload through the argument's namespace and uses it to describe the
// parameter in its output. Without it the struct would be shown as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << '"' << c.value << '"';
}

class VersionTupleTest : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionTupleTest, ReadsOrRefusesWithTheQuotedValue) {
    const VersionCase& c = GetParam();
    // One row takes one of two paths: with a tuple the parsed numbers are compared, without one
    // the whole message is, including how the value is quoted and escaped.
    if (c.expected) {
        EXPECT_EQ(version_tuple(c.value), *c.expected);
    } else {
        EXPECT_EQ(error_of([&] { version_tuple(c.value); }), std::string("Ungültige Versionsnummer: ") + c.shown);
    }
}

// Two to four numbers are accepted and missing ones become 0, so "1.6.0" gives 1, 6, 0, 0. Outer
// whitespace and a single small v are dropped, yet a blank after the v is refused. Each number
// must fit 32 bits: 4294967295 passes, 4294967296 does not. The message shows the value untrimmed
// ("1\n" keeps its \n) in single quotes, or in double quotes if it holds a single quote and no
// double one. The first literal with \x80 is split because a hex escape would otherwise swallow
// the digit 1 after it.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionTupleTest,
    testing::Values(VersionCase{"1.6.0", VersionTuple{1, 6, 0, 0}}, VersionCase{" v2.0 ", VersionTuple{2, 0, 0, 0}},
                    VersionCase{"01.002", VersionTuple{1, 2, 0, 0}}, VersionCase{"1.2.3.4", VersionTuple{1, 2, 3, 4}},
                    VersionCase{"\t1.2\n", VersionTuple{1, 2, 0, 0}},
                    VersionCase{"\xE3\x80\x80"
                                "1.2\xC2\xA0",
                                VersionTuple{1, 2, 0, 0}},  // ideographic, no-break space
                    VersionCase{"4294967295.0", VersionTuple{4294967295u, 0, 0, 0}},
                    VersionCase{"2", std::nullopt, "'2'"}, VersionCase{"1.2.3.4.5", std::nullopt, "'1.2.3.4.5'"},
                    VersionCase{"1..2", std::nullopt, "'1..2'"}, VersionCase{"1.2.", std::nullopt, "'1.2.'"},
                    VersionCase{".1.2", std::nullopt, "'.1.2'"}, VersionCase{"V1.2", std::nullopt, "'V1.2'"},
                    VersionCase{"vv1.2", std::nullopt, "'vv1.2'"}, VersionCase{"v 1.2", std::nullopt, "'v 1.2'"},
                    VersionCase{"1.2-beta", std::nullopt, "'1.2-beta'"}, VersionCase{"1. 2", std::nullopt, "'1. 2'"},
                    VersionCase{"+1.2", std::nullopt, "'+1.2'"}, VersionCase{"1.-2", std::nullopt, "'1.-2'"},
                    VersionCase{"\xD9\xA1.2", std::nullopt, "'\xD9\xA1.2'"},  // an Arabic-Indic one is no ASCII digit
                    VersionCase{"4294967296.0", std::nullopt, "'4294967296.0'"}, VersionCase{"", std::nullopt, "''"},
                    VersionCase{"it's", std::nullopt, "\"it's\""}, VersionCase{"a'b\"c", std::nullopt, "'a\\'b\"c'"},
                    VersionCase{"say \"1\"", std::nullopt, "'say \"1\"'"},
                    VersionCase{"1\\2", std::nullopt, "'1\\\\2'"}, VersionCase{"1\n", std::nullopt, "'1\\n'"},
                    VersionCase{"x\x01\x7F\t\r", std::nullopt, "'x\\x01\\x7f\\t\\r'"},
                    VersionCase{"\xC2\x85"
                                "x",
                                std::nullopt, "'\\x85x'"},
                    VersionCase{"bad\xFF", std::nullopt, "'bad\\xff'"}));

// The length 4 is given explicitly because a string_view made from the literal alone would stop at
// the NUL and see just "1". The refusal has to cover the whole value, with the NUL written as
// \x00.
TEST(VersionTuple, MessageForAnEmbeddedNulShowsIt) {
    EXPECT_EQ(error_of([] { version_tuple(std::string_view("1\0.2", 4)); }), "Ungültige Versionsnummer: '1\\x00.2'");
}

struct NewerCase {
    const char* candidate;
    const char* current;
    bool newer;
};

void PrintTo(const NewerCase& c, std::ostream* os) {
    *os << c.candidate << " vs " << c.current;
}

class IsNewerVersionTest : public testing::TestWithParam<NewerCase> {};

TEST_P(IsNewerVersionTest, ComparesNumberByNumber) {
    EXPECT_EQ(is_newer_version(GetParam().candidate, GetParam().current), GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(Table, IsNewerVersionTest,
                         testing::Values(NewerCase{"1.6.1", "1.6.0", true}, NewerCase{"1.6", "1.6.0.0", false},
                                         NewerCase{"1.6.0.0", "1.6", false}, NewerCase{"1.10", "1.9", true},
                                         NewerCase{"1.9", "1.10", false}, NewerCase{"2.0", "1.99.99.99", true},
                                         NewerCase{"1.6.0.1", "1.6", true}, NewerCase{"v1.7", "1.6.0", true},
                                         NewerCase{"1.5.9", "1.6.0", false}));

// An unreadable version on either side is an error rather than "not newer". The invalid value sits
// once on the right and once on the left, so both arguments are shown to be parsed.
TEST(IsNewerVersion, RefusesAnInvalidSideWithTheVersionMessage) {
    EXPECT_EQ(error_of([] { is_newer_version("1.7", "x"); }), "Ungültige Versionsnummer: 'x'");
    EXPECT_EQ(error_of([] { is_newer_version("", "1.6.0"); }), "Ungültige Versionsnummer: ''");
}

// --- validate_update_url --------------------------------------------------------------------

UpdateSettings maker_hosts() {
    UpdateSettings settings;
    settings.allowed_hosts = {"kolvaro.example", "www.kolvaro.example"};
    return settings;
}

struct UrlCase {
    const char* url;
    bool allowed;
};

void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.url;
}

class UrlPolicyTest : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlPolicyTest, AllowsOnlyHttpsWithAPathOnTheMakersHosts) {
    const UrlCase& c = GetParam();
    if (c.allowed) {
        EXPECT_EQ(validate_update_url(c.url, maker_hosts()), c.url);  // unchanged, not normalised
    } else {
        EXPECT_EQ(error_of([&] { validate_update_url(c.url, maker_hosts()); }),
                  "Die Update-Adresse ist nicht zulässig.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlPolicyTest,
    testing::Values(
        UrlCase{"https://www.kolvaro.example/e-rechnung/update.json", true},
        UrlCase{"https://kolvaro.example/setup.exe", true}, UrlCase{"HTTPS://WWW.KOLVARO.EXAMPLE/Setup.exe", true},
        UrlCase{"https://kolvaro.example:8443/setup.exe", true}, UrlCase{"https://kolvaro.example/", true},
        UrlCase{"https://kolvaro.example/a?b=c#d", true}, UrlCase{"https://kolvaro.example/path@with-at", true},
        UrlCase{"https://kolvaro.example", false}, UrlCase{"https://kolvaro.example?x=1", false},
        UrlCase{"https://kolvaro.example#top", false}, UrlCase{"http://kolvaro.example/setup.exe", false},
        UrlCase{"ftp://kolvaro.example/setup.exe", false}, UrlCase{"https:/kolvaro.example/setup.exe", false},
        UrlCase{"https:kolvaro.example/setup.exe", false}, UrlCase{"//kolvaro.example/setup.exe", false},
        UrlCase{"kolvaro.example/setup.exe", false}, UrlCase{"https://user@kolvaro.example/", false},
        UrlCase{"https://@kolvaro.example/", false}, UrlCase{"https://:pw@kolvaro.example/", false},
        UrlCase{"https://kolvaro.example@evil.example/", false},
        UrlCase{"https://evil.example#@kolvaro.example/", false},
        UrlCase{"https://evil.example\\@kolvaro.example/", false},
        UrlCase{"https://kolvaro.example\\@evil.example/", false}, UrlCase{"https://kolvaro.example./", false},
        UrlCase{"https://kolvaro.example.evil.example/", false}, UrlCase{"https://evilkolvaro.example/", false},
        UrlCase{"https://kolvaro%2eexample/", false}, UrlCase{"https://kolvaro.example:99999/", false},
        UrlCase{"https://kolvaro.example:port/", false}, UrlCase{" https://kolvaro.example/", false},
        UrlCase{"https://kolvaro.example/ setup.exe", false}, UrlCase{"https://kolvaro.example/\nsetup.exe", false},
        UrlCase{"https://[::1]/", false}, UrlCase{"https://127.0.0.1/", false}, UrlCase{"", false},
        UrlCase{"not a url", false}));

TEST(UrlPolicy, ANulInsideRefuses) {
    // The 26 bytes are 24 for the address up to its slash, then the NUL and the x. Without the
    // length the view would end at the NUL and hold an address that the table above allows.
    EXPECT_THROW(validate_update_url(std::string_view("https://kolvaro.example/\0x", 26), maker_hosts()), UpdateError);
}

TEST(UrlPolicy, HostsAreComparedIgnoringCaseOnBothSides) {
    UpdateSettings settings;
    // The listed host has capitals too, so lowering the URL's host alone would not make them
    // match.
    settings.allowed_hosts = {"Updates.Example"};
    EXPECT_NO_THROW(validate_update_url("https://updates.EXAMPLE/x", settings));
    // An empty host list allows nothing; it does not mean "no restriction".
    settings.allowed_hosts.clear();
    EXPECT_THROW(validate_update_url("https://updates.example/x", settings), UpdateError);
}

// The URL and the hosts are build settings; the test compares with what this build was given.
TEST(BuiltInSettings, TheBuildsManifestUrlAndHostsAllowedByTheirOwnPolicy) {
    const UpdateSettings& settings = built_in_settings();
    EXPECT_EQ(settings.manifest_url, KOLVARO_TEST_BUILT_MANIFEST_URL);
    EXPECT_EQ(DEFAULT_MANIFEST_URL, KOLVARO_TEST_BUILT_MANIFEST_URL);
    // The macro expands to the elements of the initialiser list, so the order of the hosts is
    // compared as well as their names.
    const std::vector<std::string> built_hosts = {KOLVARO_TEST_BUILT_HOSTS};
    EXPECT_EQ(settings.allowed_hosts, built_hosts);
    ASSERT_EQ(settings.allowed_hosts.size(), ALLOWED_UPDATE_HOSTS.size());
    // No settings are passed here, so this runs against the function's default ones. A build whose
    // manifest address lies outside its own host list fails at this point.
    EXPECT_NO_THROW(validate_update_url(settings.manifest_url));
    // The defaults from here on are fixed values, not build settings: changing one in the updater
    // means changing it here too.
    EXPECT_EQ(settings.manifest_timeout, std::chrono::seconds(6));
    EXPECT_EQ(settings.download_timeout, std::chrono::seconds(45));
    EXPECT_TRUE(settings.ca_bundle.empty());
    EXPECT_TRUE(settings.download_dir.empty());
}

// --- read_limited ---------------------------------------------------------------------------

// Hands out a body in pieces of at most `piece` bytes and remembers what was asked for.
class FakeBody : public ResponseBody {
public:
    FakeBody(std::size_t size, std::size_t piece) : size_(size), piece_(piece) {}
    std::size_t read(std::span<char> buffer) override {
        largest_ask = std::max(largest_ask, buffer.size());
        // The smallest of three bounds wins: room in the buffer, the piece size and what is left.
        // With size 10 and piece 7 the calls return 7, 3 and then 0, which marks the end. As count
        // never exceeds the remainder, the unsigned subtraction cannot wrap.
        const std::size_t count = std::min({buffer.size(), piece_, size_ - delivered});
        std::fill_n(buffer.data(), count, 'x');
        delivered += count;
        return count;
    }
    std::size_t delivered = 0;
    std::size_t largest_ask = 0;

private:
    std::size_t size_;
    std::size_t piece_;
};

struct LimitCase {
    std::size_t size;
    std::size_t piece;
    std::size_t maximum;
    bool accepted;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.size << " bytes in pieces of " << c.piece << ", limit " << c.maximum;
}

class ReadLimitedTest : public testing::TestWithParam<LimitCase> {};

// The extra byte is what tells a body of exactly the limit from a longer one. The bounds after the
// branch hold in both cases, so a refusal must come without draining the rest, and a single read
// may not ask for more than READ_SIZE.
TEST_P(ReadLimitedTest, ReadsAtMostOneByteBeyondTheLimit) {
    const LimitCase& c = GetParam();
    FakeBody body(c.size, c.piece);
    if (c.accepted) {
        EXPECT_EQ(read_limited(body, c.maximum), std::string(c.size, 'x'));
    } else {
        EXPECT_EQ(error_of([&] { read_limited(body, c.maximum); }), "Die heruntergeladene Datei ist unerwartet groß.");
    }
    EXPECT_LE(body.delivered, c.maximum + 1);
    EXPECT_LE(body.largest_ask, READ_SIZE);
}

// The rows sit on both sides of the limit: exactly at it is accepted, one byte more is refused.
// Pieces of 7 bytes show that a short read is not taken for the end of the body. With limit 0 an
// empty body is still accepted and a single byte is refused.
INSTANTIATE_TEST_SUITE_P(Table, ReadLimitedTest,
                         testing::Values(LimitCase{0, READ_SIZE, MAX_MANIFEST_BYTES, true},
                                         LimitCase{MAX_MANIFEST_BYTES, READ_SIZE, MAX_MANIFEST_BYTES, true},
                                         LimitCase{MAX_MANIFEST_BYTES + 1, READ_SIZE, MAX_MANIFEST_BYTES, false},
                                         LimitCase{10 * READ_SIZE, READ_SIZE, MAX_MANIFEST_BYTES, false},
                                         LimitCase{MAX_MANIFEST_BYTES, 7, MAX_MANIFEST_BYTES, true},
                                         LimitCase{MAX_MANIFEST_BYTES + 1, 7, MAX_MANIFEST_BYTES, false},
                                         LimitCase{3 * READ_SIZE, READ_SIZE, 3 * READ_SIZE, true},
                                         LimitCase{3 * READ_SIZE + 1, READ_SIZE, 3 * READ_SIZE, false},
                                         LimitCase{0, 1, 0, true}, LimitCase{1, 1, 0, false}));

// --- the manifest's fields ------------------------------------------------------------------

constexpr const char* SHA = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// dump() throws on strings that are not valid UTF-8, so bodies with broken bytes have to be
// written out by hand, as in the table of raw bodies further down.
std::string manifest(const nlohmann::json& fields) {
    return fields.dump();
}

// The smallest manifest that is accepted; notes are optional and left out. Tests change single
// fields of it, so a refusal can be traced to that change. The JSON library turns a list of pairs
// that start with a string into an object.
nlohmann::json valid_fields() {
    return {{"version", "1.7.0"}, {"download_url", "https://kolvaro.example/setup.exe"}, {"sha256", SHA}};
}

// Trimming covers Unicode blanks such as the ideographic and no-break space, not just ASCII ones.
// The version keeps its v, so it is checked but not rewritten, and the unknown key "other" is
// ignored.
TEST(ParseUpdateInfo, TakesTheFourFieldsTrimmedAndTheChecksumInLowerCase) {
    nlohmann::json fields = {{"version", "\xE3\x80\x80 v1.7 \n"},
                             {"download_url", "\t https://kolvaro.example/setup.exe\xC2\xA0"},
                             {"sha256", "  0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef "},
                             {"notes", "\n  Neu: schneller.  \n"},
                             {"other", {1, 2}}};
    const UpdateInfo info = parse_update_info(manifest(fields), maker_hosts());
    EXPECT_EQ(info.version, "v1.7");
    EXPECT_EQ(info.download_url, "https://kolvaro.example/setup.exe");
    EXPECT_EQ(info.sha256, SHA);
    EXPECT_EQ(info.notes, "Neu: schneller.");
}

TEST(ParseUpdateInfo, CutsNotesToTheirFirst4000Characters) {
    nlohmann::json fields = valid_fields();
    std::string notes;
    for (int i = 0; i < 5000; ++i) {
        notes += "\xC3\xA4";  // two bytes each: characters, not bytes, are counted
    }
    fields["notes"] = notes;
    // 4000 characters of two bytes each make 8000 bytes. A cut that counted bytes would keep just
    // 2000 of these characters.
    EXPECT_EQ(parse_update_info(manifest(fields), maker_hosts()).notes, notes.substr(0, 8000));
    fields.erase("notes");
    EXPECT_EQ(parse_update_info(manifest(fields), maker_hosts()).notes, "");
}

TEST(ParseUpdateInfo, AWholeNumberTooLongFor64BitsKeepsAllItsDigits) {
    // 64 decimal digits, which are also hexadecimal digits, so the number passes as a checksum if
    // its text survives intact.
    const std::string digits = "1234567890123456789012345678901234567890123456789012345678901234";
    // The body is written as text because a json value could not hold these numbers: the library
    // falls back to double beyond 64 bits and would lose digits.
    const std::string body = R"({"version": "1.7.0", "download_url": "https://kolvaro.example/setup.exe", )"
                             R"("sha256": )" +
                             digits + R"(, "notes": -98765432109876543210})";
    const UpdateInfo info = parse_update_info(body, maker_hosts());
    EXPECT_EQ(info.sha256, digits);
    EXPECT_EQ(info.notes, "-98765432109876543210");
    // This version is refused for having a single number, and the message must show its 21 digits
    // unrounded. The missing address does not matter, as the version is checked first.
    EXPECT_EQ(error_of([] { parse_update_info(R"({"version": 123456789012345678901})", maker_hosts()); }),
              "Ungültige Versionsnummer: '123456789012345678901'");
}

struct FieldCase {
    const char* name;
    nlohmann::json change;  // merged into the valid fields; null values remove the key
    // Must not be null, since the test reads its first character to choose between the two
    // outcomes.
    const char* message;    // empty: accepted
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class ManifestFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(ManifestFieldTest, ValidatesVersionThenAddressThenChecksum) {
    nlohmann::json fields = valid_fields();
    // A merge patch replaces the named keys and leaves the others valid. A null in the patch
    // deletes the key, which is how the "No..." rows produce a missing field.
    fields.merge_patch(GetParam().change);
    const std::string body = manifest(fields);
    if (*GetParam().message == '\0') {
        EXPECT_NO_THROW(parse_update_info(body, maker_hosts()));
    } else {
        EXPECT_EQ(error_of([&] { parse_update_info(body, maker_hosts()); }), GetParam().message);
    }
}

// The added character is itself a hexadecimal digit, so the length of 65 is the sole reason to
// refuse it.
const std::string LONG_SHA = std::string(SHA) + "0";

// Values that are not strings are checked as their JSON text: 2 is refused for having one number,
// 2.5 passes as version 2.5, and a list appears as [1,2]. Rows with several bad fields fix the
// order of the checks, since the first failing one supplies the message. The checksums with a "g"
// (63 + 1) and with an inner blank (32 + 1 + 31) are 64 characters long, so a length check alone
// would let them through. The names become test names and must therefore be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, ManifestFieldTest,
    testing::Values(FieldCase{"NoVersion", {{"version", nullptr}}, "Ungültige Versionsnummer: ''"},
                    FieldCase{"NumberVersion", {{"version", 2}}, "Ungültige Versionsnummer: '2'"},
                    FieldCase{"FractionVersion", {{"version", 2.5}}, ""},
                    FieldCase{"ListVersion", {{"version", {1, 2}}}, "Ungültige Versionsnummer: '[1,2]'"},
                    FieldCase{"BetaVersion", {{"version", "1.7-beta"}}, "Ungültige Versionsnummer: '1.7-beta'"},
                    FieldCase{"BadVersionComesFirst",
                              {{"version", "x"}, {"download_url", "http://x/"}, {"sha256", ""}},
                              "Ungültige Versionsnummer: 'x'"},
                    FieldCase{"NoUrl", {{"download_url", nullptr}}, "Die Update-Adresse ist nicht zulässig."},
                    FieldCase{"PlainHttp",
                              {{"download_url", "http://kolvaro.example/setup.exe"}},
                              "Die Update-Adresse ist nicht zulässig."},
                    FieldCase{"ForeignHost",
                              {{"download_url", "https://evil.example/setup.exe"}},
                              "Die Update-Adresse ist nicht zulässig."},
                    FieldCase{"UrlBeforeChecksum",
                              {{"download_url", "https://evil.example/"}, {"sha256", "x"}},
                              "Die Update-Adresse ist nicht zulässig."},
                    FieldCase{"NoChecksum",
                              {{"sha256", nullptr}},
                              "In der Update-Information fehlt eine gültige SHA-256-Prüfsumme."},
                    FieldCase{"Checksum63",
                              {{"sha256", std::string(SHA).substr(1)}},
                              "In der Update-Information fehlt eine gültige SHA-256-Prüfsumme."},
                    FieldCase{"Checksum65",
                              {{"sha256", LONG_SHA}},
                              "In der Update-Information fehlt eine gültige SHA-256-Prüfsumme."},
                    FieldCase{"ChecksumNotHex",
                              {{"sha256", std::string(63, 'a') + "g"}},
                              "In der Update-Information fehlt eine gültige SHA-256-Prüfsumme."},
                    FieldCase{"ChecksumWithInnerSpace",
                              {{"sha256", std::string(32, 'a') + " " + std::string(31, 'a')}},
                              "In der Update-Information fehlt eine gültige SHA-256-Prüfsumme."}),
    [](const auto& info) { return std::string(info.param.name); });

struct BodyCase {
    const char* name;
    // Raw bytes rather than a json value, so that a row can hold text no JSON library would write.
    std::string body;
    const char* message;
};

void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class ManifestBodyTest : public testing::TestWithParam<BodyCase> {};

TEST_P(ManifestBodyTest, RefusesWhatIsNoJsonObject) {
    EXPECT_EQ(error_of([&] { parse_update_info(GetParam().body, maker_hosts()); }), GetParam().message);
}

// Used for text that does not parse at all; NO_OBJECT is for valid JSON whose outermost value is
// something other than an object.
constexpr const char* NO_JSON = "Die Update-Information ist keine gültige JSON-Datei.";
constexpr const char* NO_OBJECT = "Die Update-Information hat ein ungültiges Format.";

INSTANTIATE_TEST_SUITE_P(Table, ManifestBodyTest,
                         testing::Values(BodyCase{"Empty", "", NO_JSON},
                                         BodyCase{"OnlyByteOrderMark", "\xEF\xBB\xBF", NO_JSON},
                                         BodyCase{"TwoByteOrderMarks", "\xEF\xBB\xBF\xEF\xBB\xBF{}", NO_JSON},
                                         BodyCase{"Latin1InString", "{\"notes\": \"M\xE4rz\"}", NO_JSON},
                                         BodyCase{"LoneSurrogate", R"({"notes": "\ud800"})", NO_JSON},
                                         BodyCase{"Truncated", R"({"version": "1.7")", NO_JSON},
                                         BodyCase{"TrailingText", R"({} x)", NO_JSON},
                                         BodyCase{"Array", R"([{"version": "1.7"}])", NO_OBJECT},
                                         BodyCase{"String", R"("1.7")", NO_OBJECT},
                                         BodyCase{"Null", "null", NO_OBJECT}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kolvaro::updater
