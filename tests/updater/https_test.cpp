// fetch_update_info and download_installer against real HTTPS servers on loopback.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <functional>
#include <optional>
#include <regex>

#include "test_support.hpp"
#include "updater/updater.hpp"

namespace kolvaro::updater {
namespace {

using namespace std::chrono_literals;
using test::Certificates;
using test::HttpsServer;
using test::TempDir;

// The texts are written out again here, so a change of wording in the updater has to be made in
// both places. These first two are only beginnings, which a specific reason follows; the other two
// are complete messages.
constexpr const char* FETCH_FAILED = "Die Update-Information konnte nicht abgerufen werden: ";
constexpr const char* DOWNLOAD_FAILED = "Das Update konnte nicht heruntergeladen werden: ";
constexpr const char* NOT_ALLOWED = "Die Update-Adresse ist nicht zulässig.";
constexpr const char* TOO_LARGE = "Das Update ist unerwartet groß.";

// The texts of the nested causes of the UpdateError that `call` throws, innermost first.
std::string causes_of(const auto& call) {
    std::string texts;
    // A std::function, because the lambda has to call itself. It goes down before it adds its
    // text, so an error A caused by B, itself caused by C, gives "C | B"; the text of A is left
    // out.
    const std::function<void(const std::exception&)> walk = [&](const std::exception& error) {
        try {
            // Does nothing when the error carries no cause, which ends the recursion.
            std::rethrow_if_nested(error);
        } catch (const std::exception& cause) {
            walk(cause);
            texts += std::string(texts.empty() ? "" : " | ") + cause.what();
        }
    };
    try {
        // A call that does not throw gives an empty string, and exceptions of other types pass
        // through and fail the test.
        call();
    } catch (const UpdateError& error) {
        walk(error);
    }
    return texts;
}

// Turns the outcome of a call into text, so that a test can compare it with the expected message.
// The text for a call that did not throw equals no real message, so a missing error fails with a
// readable difference.
std::string error_of(const auto& call) {
    try {
        call();
    } catch (const UpdateError& error) {
        return error.what();
    }
    return "(no error)";
}

// Counts by the start of the line, so "GET" counts every request and "GET /update.json" only those
// for paths that begin that way.
int count_lines(const HttpsServer& server, std::string_view prefix) {
    int count = 0;
    for (const std::string& line : server.log()) {
        count += line.starts_with(prefix) ? 1 : 0;
    }
    return count;
}

// The checksum has the right form but belongs to no file, which is enough for tests that stop at
// the manifest.
std::string valid_manifest(std::string_view version = "2.0.1") {
    return nlohmann::json{{"version", version},
                          {"download_url", "https://localhost/setup.exe"},
                          {"sha256", std::string(64, 'a')},
                          {"notes", "Schneller."}}
        .dump();
}

// The same object padded with trailing blanks to exactly size bytes.
std::string manifest_of_size(std::size_t size) {
    std::string body = valid_manifest();
    // JSON allows blanks after the value, so only the size changes. The size must not be below
    // that of the manifest itself, or resize would cut it off.
    body.resize(size, ' ');
    return body;
}

// Each test gets its own server and an empty download folder, so the log and the folder listing
// show what that test alone has done.
class UpdaterHttps : public testing::Test {
protected:
    static const Certificates& certs() { return Certificates::get(); }

    // The order of these members matters: settings is built from server and downloads, so both
    // must be declared before it.
    TempDir downloads;
    HttpsServer server{certs().good_cert, certs().good_key};
    UpdateSettings settings = test::test_settings(server, downloads.path());

    // Serves the bytes and returns the record that matches them, with the checksum taken from the
    // same bytes. Tests start from this good record and spoil one field, so that the refusal can
    // have only that reason.
    UpdateInfo offer(std::string_view installer, const std::string& path = "/setup.exe") {
        server.serve(path, installer);
        return {"2.0.1", server.url(path), test::sha256_hex(installer), ""};
    }
};

// --- the manifest ---------------------------------------------------------------------------

TEST_F(UpdaterHttps, FetchesTheManifestWithOurUserAgentAndNoContentCoding) {
    // The values are untidy on purpose: blanks around the version and the notes, a checksum in
    // capitals and an extra field. The result has to be trimmed and in lower case, while the v of
    // the version stays.
    server.serve("/update.json", nlohmann::json{{"version", " v2.0 "},
                                                {"download_url", server.url("/setup.exe")},
                                                {"sha256", std::string(64, 'C')},
                                                {"notes", "  Neu: Zoom.\n"},
                                                {"size", 12}}
                                     .dump());
    const UpdateInfo info = fetch_update_info(settings);
    EXPECT_EQ(info.version, "v2.0");
    EXPECT_EQ(info.download_url, server.url("/setup.exe"));
    EXPECT_EQ(info.sha256, std::string(64, 'c'));
    EXPECT_EQ(info.notes, "Neu: Zoom.");
    // One connection and one request: the manifest is fetched without a request ahead of it.
    EXPECT_EQ(count_lines(server, "connect"), 1);
    EXPECT_EQ(count_lines(server, "GET"), 1);
    EXPECT_EQ(count_lines(server, "GET /update.json UA=Kolvaro-Update/1 AE=-"), 1);
}

// A response body and the message it has to lead to.
struct ManifestCase {
    const char* name;
    std::string body;
    const char* message;  // empty: accepted
    // Leaves the length out of the response, so that the size limit has to act on the bytes as
    // they arrive.
    bool without_length = false;
};

// GoogleTest uses this to show the parameter; without it the output could hold bodies of several
// megabytes.
void PrintTo(const ManifestCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ManifestOverHttps : public UpdaterHttps, public testing::WithParamInterface<ManifestCase> {};

TEST_P(ManifestOverHttps, AcceptsOrRefusesTheBody) {
    const ManifestCase& c = GetParam();
    server.serve("/update.json", c.body, {{"no_length", c.without_length}});
    // Rows that are accepted must keep the default version of valid_manifest, because it is
    // compared here.
    if (*c.message == '\0') {
        EXPECT_EQ(fetch_update_info(settings).version, "2.0.1");
    } else {
        EXPECT_EQ(error_of([&] { fetch_update_info(settings); }), c.message);
    }
    EXPECT_TRUE(downloads.entries().empty());  // the manifest is never stored
}

// MAX_MANIFEST_BYTES bytes still pass and one more is refused, with or without an announced
// length. NoVersion also has an empty checksum and BadUrl has none, yet they report the version
// and the address, so both of these are judged before the checksum.
INSTANTIATE_TEST_SUITE_P(
    Table, ManifestOverHttps,
    testing::Values(
        ManifestCase{"Valid", valid_manifest(), ""},
        ManifestCase{"ExactlyTheLimit", manifest_of_size(MAX_MANIFEST_BYTES), ""},
        ManifestCase{"OneByteOver", manifest_of_size(MAX_MANIFEST_BYTES + 1),
                     "Die heruntergeladene Datei ist unerwartet groß."},
        ManifestCase{"OneByteOverWithoutLength", manifest_of_size(MAX_MANIFEST_BYTES + 1),
                     "Die heruntergeladene Datei ist unerwartet groß.", true},
        ManifestCase{"FarOver", manifest_of_size(4 << 20), "Die heruntergeladene Datei ist unerwartet groß."},
        ManifestCase{"ByteOrderMark", "\xEF\xBB\xBF" + valid_manifest(), ""},
        ManifestCase{"Array", "[" + valid_manifest() + "]", "Die Update-Information hat ein ungültiges Format."},
        ManifestCase{"NotJson", "<html>Wartung</html>", "Die Update-Information ist keine gültige JSON-Datei."},
        ManifestCase{"Empty", "", "Die Update-Information ist keine gültige JSON-Datei."},
        ManifestCase{"BadVersion", valid_manifest("2.0-rc1"), "Ungültige Versionsnummer: '2.0-rc1'"},
        ManifestCase{"NoVersion", R"({"download_url": "https://localhost/x", "sha256": ""})",
                     "Ungültige Versionsnummer: ''"},
        ManifestCase{"BadUrl", R"({"version": "2.0", "download_url": "https://elsewhere.invalid/setup.exe"})",
                     NOT_ALLOWED},
        ManifestCase{"BadChecksum", R"({"version": "2.0", "download_url": "https://localhost/x", "sha256": "abc"})",
                     "In der Update-Information fehlt eine gültige SHA-256-Prüfsumme."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterHttps, AnHttpErrorStatusIsAFetchFailure) {
    // The body is a good manifest, so only the status can be the reason for the error.
    server.serve("/update.json", valid_manifest(), {{"status", 503}});
    EXPECT_EQ(error_of([&] { fetch_update_info(settings); }),
              std::string(FETCH_FAILED) + "Der Server antwortete mit dem HTTP-Status 503.");
}

TEST_F(UpdaterHttps, ANotAllowedManifestUrlIsRefusedWithoutAnyRequest) {
    settings.manifest_url = server.url("/update.json", "127.0.0.1");
    EXPECT_EQ(error_of([&] { fetch_update_info(settings); }), NOT_ALLOWED);
    // The server also logs connections, so an empty log means that it was not even contacted.
    EXPECT_TRUE(server.log().empty());
}

// Picks the server's certificate and where the client looks for authorities.
struct CertificateCase {
    const char* name;
    bool other_name;  // else: from the untrusted authority
    bool system_store;
};

void PrintTo(const CertificateCase& c, std::ostream* os) {
    *os << c.name;
}

class CertificateOverHttps : public testing::TestWithParam<CertificateCase> {};

TEST_P(CertificateOverHttps, IsRefusedDuringTheHandshake) {
    const Certificates& certs = Certificates::get();
    const CertificateCase& c = GetParam();
    // With system_store set the certificate itself is good and only the trust in its authority is
    // missing. The rows thus lead to the untrusted certificate for false/false, the one for
    // another name for true/false and the good one for false/true.
    const bool good = !c.other_name && c.system_store;
    HttpsServer server(good           ? certs.good_cert
                       : c.other_name ? certs.other_name_cert
                                      : certs.untrusted_cert,
                       good           ? certs.good_key
                       : c.other_name ? certs.other_name_key
                                      : certs.untrusted_key);
    server.serve("/update.json", valid_manifest());
    TempDir downloads;
    UpdateSettings settings = test::test_settings(server, downloads.path());
    if (c.system_store) {
        settings.ca_bundle.clear();  // the test authority is in no system store
    }
    const std::string message = error_of([&] { fetch_update_info(settings); });
    EXPECT_EQ(message, std::string(FETCH_FAILED) + "Das Zertifikat des Servers wurde nicht anerkannt.");
    // libcurl's English reason is the nested cause, for the log, not part of the message.
    EXPECT_TRUE(causes_of([&] { fetch_update_info(settings); }).starts_with("libcurl 60: ")) << message;
    // The handshake was tried twice, once for the message and once for the causes, and no request
    // was sent in either.
    EXPECT_EQ(count_lines(server, "GET"), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, CertificateOverHttps,
                         testing::Values(CertificateCase{"UntrustedAuthority", false, false},
                                         CertificateCase{"OtherHostName", true, false},
                                         CertificateCase{"TestAuthorityNotInTheSystemStore", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdaterNoServer, AClosedPortIsAFetchFailure) {
    TempDir downloads;
    UpdateSettings settings;
    {
        // The server lives only inside this block. Its settings outlast it, so they point to a
        // port that was in use a moment ago and on which the server no longer listens.
        HttpsServer gone(Certificates::get().good_cert, Certificates::get().good_key);
        settings = test::test_settings(gone, downloads.path());
    }
    const std::string message = error_of([&] { fetch_update_info(settings); });
    EXPECT_EQ(message, std::string(FETCH_FAILED) + "Keine Verbindung zum Server.");
    // In libcurl 7 is CURLE_COULDNT_CONNECT.
    EXPECT_TRUE(causes_of([&] { fetch_update_info(settings); }).starts_with("libcurl 7: ")) << message;
}

TEST_F(UpdaterHttps, AServerThatSendsNothingAfterItsHeadersTimesOut) {
    server.route("/update.json", {{"hold", true}});
    // Short, so that the test does not sit out the normal waiting time.
    settings.manifest_timeout = 300ms;
    EXPECT_EQ(error_of([&] { fetch_update_info(settings); }),
              std::string(FETCH_FAILED) + "Zeitüberschreitung beim Warten auf den Server (keine Daten erhalten).");
    // The server notices the closed connection in its own time, so the test waits for the line
    // instead of reading the log at once.
    EXPECT_TRUE(server.wait_for_log("closed-before-body"));
}

// --- redirects ------------------------------------------------------------------------------

nlohmann::json redirect(int status, const std::string& location) {
    // Callers pass a full address, an absolute path or a bare file name as the location.
    return {{"status", status}, {"headers", {{"Location", location}}}};
}

TEST_F(UpdaterHttps, FollowsRedirectsWithinTheAllowedHosts) {
    HttpsServer second(certs().good_cert, certs().good_key);
    // The path goes from /update.json to /moved.json on the first server, then to /final.json on
    // the second, whose bare "final2.json" has to be resolved against the second server. That
    // makes two requests on each. The two servers differ only in their port, so the port plays no
    // part in the list of hosts.
    server.route("/update.json", redirect(302, "/moved.json"));
    server.route("/moved.json", redirect(301, second.url("/final.json")));
    second.route("/final.json", redirect(308, "final2.json"));
    second.serve("/final2.json", valid_manifest("3.1"));
    EXPECT_EQ(fetch_update_info(settings).version, "3.1");
    EXPECT_EQ(count_lines(server, "GET"), 2);
    EXPECT_EQ(count_lines(second, "GET"), 2);
}

TEST_F(UpdaterHttps, RefusesARedirectToAForeignHostBeforeContactingIt) {
    // The foreign server holds a certificate valid for its address: only the policy can stop us.
    HttpsServer foreign(certs().good_cert, certs().good_key);
    foreign.serve("/update.json", valid_manifest("6.6.6"));
    server.route("/update.json", redirect(302, foreign.url("/update.json", "127.0.0.1")));

    EXPECT_EQ(error_of([&] { fetch_update_info(settings); }), NOT_ALLOWED);
    // Not even a connection: the target has to be judged before libcurl opens one.
    EXPECT_TRUE(foreign.log().empty());

    // The same redirect with that host allowed does reach it, so the check above can fail.
    settings.allowed_hosts.push_back("127.0.0.1");
    EXPECT_EQ(fetch_update_info(settings).version, "6.6.6");
    EXPECT_EQ(count_lines(foreign, "GET /update.json"), 1);
}

TEST_F(UpdaterHttps, RefusesRedirectsThatBreakThePolicyOnTheAllowedHost) {
    // Both targets name the allowed host and the right port. The first can fail only for its plain
    // http, the second only for the user name in front of the host.
    for (const std::string& location :
         {std::string("http://localhost:") + std::to_string(server.port()) + "/update.json",
          "https://user@localhost:" + std::to_string(server.port()) + "/update.json"}) {
        server.route("/start.json", redirect(307, location));
        settings.manifest_url = server.url("/start.json");
        EXPECT_EQ(error_of([&] { fetch_update_info(settings); }), NOT_ALLOWED) << location;
    }
    // One connection for each pass of the loop; following a redirect would have added more.
    EXPECT_EQ(count_lines(server, "connect"), 2);  // only the two first requests
}

TEST_F(UpdaterHttps, StopsAnEndlessRedirectLoop) {
    server.route("/update.json", redirect(302, "/update.json"));
    EXPECT_EQ(error_of([&] { fetch_update_info(settings); }), std::string(FETCH_FAILED) + "Zu viele Weiterleitungen.");
    // The first request and ten redirects that are followed; the redirect in the eleventh answer
    // is refused.
    EXPECT_EQ(count_lines(server, "GET"), 11);
}

TEST_F(UpdaterHttps, ARedirectWithoutLocationIsAnHttpFailure) {
    // With no target to follow, the 302 counts as the final answer, and it is not a success.
    server.route("/update.json", {{"status", 302}});
    EXPECT_EQ(error_of([&] { fetch_update_info(settings); }),
              std::string(FETCH_FAILED) + "Der Server antwortete mit dem HTTP-Status 302.");
}

// --- the installer --------------------------------------------------------------------------

std::string installer_bytes() {
    // Large enough to arrive in many pieces. The values start 0, 138, 25 and repeat only every 251
    // bytes, so blocks of a power of two that are lost or swapped do not go unnoticed. The pattern
    // also holds zero bytes and line ends, which shows that the file is written as binary.
    std::string bytes(700'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7919) % 251);
    }
    return bytes;
}

TEST_F(UpdaterHttps, DownloadLeavesExactlyTheVerifiedExe) {
    const std::string installer = installer_bytes();
    UpdateInfo update = offer(installer);
    // The checksum in the record is in capitals here, so the comparison must not depend on the
    // case of the letters.
    for (char& c : update.sha256) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::filesystem::path path = download_installer(update, settings);

    EXPECT_EQ(path.parent_path(), downloads.path());
    // The last part of the name varies, so the test can check only its form.
    EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(R"(Kolvaro-Update-2\.0\.1-[a-z0-9]+\.exe)")))
        << path;
    // The finished file is the only entry, so no partial file may stay next to it.
    EXPECT_EQ(downloads.entries(), std::vector<std::string>{path.filename().string()});
    const std::string received = test::read_file(path);
    EXPECT_EQ(received.size(), installer.size());
    EXPECT_TRUE(received == installer);  // no diff of binary text
    EXPECT_EQ(count_lines(server, "GET /setup.exe UA=Kolvaro-Update/1 AE=-"), 1);
}

TEST_F(UpdaterHttps, DownloadFollowsAnAllowedRedirect) {
    // The checksum belongs to the file at the end of the redirect, while the record below names
    // the address in front of it.
    const UpdateInfo update = offer("installer", "/files/setup.exe");
    server.route("/latest.exe", redirect(303, "/files/setup.exe"));
    const std::filesystem::path path =
        download_installer({update.version, server.url("/latest.exe"), update.sha256, ""}, settings);
    EXPECT_EQ(test::read_file(path), "installer");
}

TEST_F(UpdaterHttps, AVersionOfAHandMadeRecordCannotLeaveTheFolder) {
    UpdateInfo update = offer("installer");
    // fetch_update_info refuses such a version, but a record built by hand does not pass through
    // it. download_installer therefore has to keep the slashes and dots from acting as a path when
    // it forms the file name.
    update.version = "../../x";
    const std::filesystem::path path = download_installer(update, settings);
    EXPECT_EQ(path.parent_path(), downloads.path());
    EXPECT_EQ(downloads.entries().size(), 1u);
}

TEST_F(UpdaterHttps, ABadRecordIsRefusedWithoutARequest) {
    UpdateInfo update = offer("installer");
    // Leaves 63 digits, one short of a SHA-256.
    update.sha256.pop_back();
    EXPECT_EQ(error_of([&] { download_installer(update, settings); }),
              "Das Update besitzt keine gültige SHA-256-Prüfsumme.");
    // Starts again from a good record, so that the address is the only fault this time.
    update = offer("installer");
    update.download_url = server.url("/setup.exe", "127.0.0.1");
    EXPECT_EQ(error_of([&] { download_installer(update, settings); }), NOT_ALLOWED);
    // Covers both attempts: neither reached the server.
    EXPECT_TRUE(server.log().empty());
    EXPECT_TRUE(downloads.entries().empty());
}

TEST_F(UpdaterHttps, AFolderThatCannotTakeTheFileFailsBeforeAnyRequest) {
    const UpdateInfo update = offer("installer");
    // The folder does not exist, and the download must not create it. The temporary file comes
    // before the first request, so the server's log stays empty.
    settings.download_dir = downloads.path() / "missing";
    const std::string message = error_of([&] { download_installer(update, settings); });
    EXPECT_TRUE(message.starts_with(std::string(DOWNLOAD_FAILED) + "Die temporäre Datei ließ sich nicht anlegen ("))
        << message;
    EXPECT_TRUE(server.log().empty());
    EXPECT_TRUE(downloads.entries().empty());
}

TEST_F(UpdaterHttps, ADownloadRedirectToAForeignHostLeavesNoFileAndNoContact) {
    HttpsServer foreign(certs().good_cert, certs().good_key);
    const std::string installer = "installer";
    // The foreign server offers exactly the bytes that the checksum demands, so the host is the
    // only reason left to refuse them.
    foreign.serve("/setup.exe", installer);
    server.route("/setup.exe", redirect(302, foreign.url("/setup.exe", "127.0.0.1")));
    const UpdateInfo update{"2.0.1", server.url("/setup.exe"), test::sha256_hex(installer), ""};
    EXPECT_EQ(error_of([&] { download_installer(update, settings); }), NOT_ALLOWED);
    EXPECT_TRUE(foreign.log().empty());
    EXPECT_TRUE(downloads.entries().empty());
}

// A response from the server and the failure it has to cause, with an optional trace in the
// server's log.
struct DownloadCase {
    const char* name;
    // Options for the server, such as status, headers, hold or repeat.
    nlohmann::json route;
    std::optional<std::string> body;  // served with its length unless the route says otherwise
    const char* message;
    bool message_is_prefix = false;
    const char* server_saw = nullptr;  // a log line that has to come
    // Long enough that rows about other failures do not run into it; the rows about stalling set
    // 300 ms.
    std::chrono::milliseconds timeout = 30s;
};

// Shows just the name instead of the whole route and body.
void PrintTo(const DownloadCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadFailure : public UpdaterHttps, public testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadFailure, LeavesNoFile) {
    const DownloadCase& c = GetParam();
    // Asks whether a body is set, not whether it has bytes, so the row Empty still serves a
    // response of length zero.
    if (c.body) {
        server.serve("/setup.exe", *c.body, c.route);
    } else {
        server.route("/setup.exe", c.route);
    }
    settings.download_timeout = c.timeout;
    // No row serves the bytes of this checksum, so a download that wrongly ran to its end would
    // still not be accepted.
    const UpdateInfo update{"2.0.1", server.url("/setup.exe"), test::sha256_hex("the real one"), ""};

    const std::string message = error_of([&] { download_installer(update, settings); });
    if (c.message_is_prefix) {
        EXPECT_TRUE(message.starts_with(c.message)) << message;
    } else {
        EXPECT_EQ(message, c.message);
    }
    // Holds for every row, whether the failure came before, during or after the transfer.
    EXPECT_TRUE(downloads.entries().empty());
    if (c.server_saw != nullptr) {
        EXPECT_TRUE(server.wait_for_log(c.server_saw)) << c.server_saw;
    }
}

// One byte more than the largest size allowed, as text for a Content-Length header.
const std::string LIMIT_PLUS_ONE = std::to_string(MAX_INSTALLER_BYTES + 1);

// Rows without a body describe the response by the route alone. GrowsPastTheLimit offers 64 MiB
// more than allowed, so that the client has to break off while the server is still sending.
// ShorterThanAnnounced turns off the server's own length so that the header can promise 100 bytes
// while only 50 come.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFailure,
    testing::Values(
        // Announced too large: refused on the headers; the server, which would send nothing before
        // the client goes, sees it close.
        DownloadCase{"AnnouncedTooLarge",
                     {{"hold", true}, {"headers", {{"Content-Length", LIMIT_PLUS_ONE}}}},
                     std::nullopt,
                     TOO_LARGE,
                     false,
                     "closed-before-body"},
        DownloadCase{"AnnouncedBeyond64Bits",
                     {{"hold", true}, {"headers", {{"Content-Length", "123456789012345678901234567890"}}}},
                     std::nullopt,
                     TOO_LARGE,
                     false,
                     "closed-before-body"},
        DownloadCase{"LengthNotAWholeNumber",
                     {{"hold", true}, {"headers", {{"Content-Length", "12 kB"}}}},
                     std::nullopt,
                     "Das Update konnte nicht heruntergeladen werden: Der Server nannte eine ungültige Länge."},
        // Without a length: stopped once past the limit, long before the server is done.
        DownloadCase{"GrowsPastTheLimit",
                     {{"repeat", MAX_INSTALLER_BYTES + (64u << 20)}},
                     std::nullopt,
                     TOO_LARGE,
                     false,
                     "aborted /setup.exe"},
        DownloadCase{"Empty", nlohmann::json::object(), "", "Der Update-Download ist leer."},
        DownloadCase{"WrongChecksum", nlohmann::json::object(), "the wrong one",
                     "Die SHA-256-Prüfsumme des Updates stimmt nicht überein."},
        DownloadCase{"ShorterThanAnnounced",
                     {{"no_length", true}, {"headers", {{"Content-Length", "100"}}}},
                     std::string(50, 'x'),
                     "Das Update konnte nicht heruntergeladen werden: Die Verbindung wurde unterbrochen.",
                     false},
        DownloadCase{"NotFound",
                     {{"status", 404}},
                     "",
                     "Das Update konnte nicht heruntergeladen werden: Der Server antwortete mit dem HTTP-Status 404."},
        DownloadCase{"Stalls",
                     {{"hold", true}},
                     std::nullopt,
                     "Das Update konnte nicht heruntergeladen werden: Zeitüberschreitung beim Warten auf den "
                     "Server (keine Daten erhalten).",
                     false,
                     "closed-before-body",
                     300ms},
        // Each wait counts on its own: the first 200,000 bytes came in time, then nothing.
        DownloadCase{"StallsMidway",
                     {{"repeat", 200'000}, {"then_hold", true}},
                     std::nullopt,
                     "Das Update konnte nicht heruntergeladen werden: Zeitüberschreitung beim Warten auf den "
                     "Server (keine Daten erhalten).",
                     false,
                     "sent /setup.exe 200000",
                     300ms}),
    [](const auto& info) { return std::string(info.param.name); });

// sha256 of count bytes of "A", computed in pieces as the server sends them.
std::string sha256_of_repeated_a(std::uint64_t count) {
    // Hashing the same 1 MiB piece again and again keeps memory small, however large the count is.
    const std::string piece(1 << 20, 'A');
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    for (std::uint64_t left = count; left > 0;) {
        // The last piece may be shorter: 1,500,000 bytes are hashed as 1,048,576 and then 451,424.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
        EVP_DigestUpdate(context, piece.data(), n);
        left -= n;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Sets length to the 32 bytes of a SHA-256, which the loop below turns into 64 digits.
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        static constexpr char DIGITS[] = "0123456789abcdef";
        // The upper four bits come first, so the byte 3F becomes "3f".
        hex += DIGITS[digest[i] >> 4];
        hex += DIGITS[digest[i] & 0x0F];
    }
    return hex;
}

TEST_F(UpdaterHttps, AnInstallerOfExactlyTheLimitIsAccepted) {
    // The counterpart of the row AnnouncedTooLarge: the same kind of header with one byte less has
    // to pass, both when it is announced and when the bytes are counted.
    server.route("/setup.exe", {{"repeat", MAX_INSTALLER_BYTES},
                                {"headers", {{"Content-Length", std::to_string(MAX_INSTALLER_BYTES)}}}});
    // The expected checksum is computed here without the updater, over the bytes the server will
    // send.
    const UpdateInfo update{"2.0.1", server.url("/setup.exe"), sha256_of_repeated_a(MAX_INSTALLER_BYTES), ""};
    const std::filesystem::path path = download_installer(update, settings);
    // The size on disk shows that the file is complete up to its last byte.
    EXPECT_EQ(std::filesystem::file_size(path), MAX_INSTALLER_BYTES);
    EXPECT_EQ(downloads.entries().size(), 1u);
}

}  // namespace
}  // namespace kolvaro::updater
