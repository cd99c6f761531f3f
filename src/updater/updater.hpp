#pragma once
// The network side of the updater: the manifest on the maker's server, version comparison, the
// verified installer download and the start of the installer. No user interface, no state.
//
// Threads: fetch_update_info and download_installer block and are meant for worker threads; each
// call has its own connection, file and digest, so calls may run side by side. Nothing here takes
// a lock. Every failure leaves as an UpdateError whose message is the finished German text.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace kolvaro::updater {

class UpdateError : public kolvaro::Error {
public:
    using kolvaro::Error::Error;
};

inline constexpr std::size_t MAX_MANIFEST_BYTES = 65'536;
inline constexpr std::uint64_t MAX_INSTALLER_BYTES = 314'572'800;
inline constexpr const char* USER_AGENT = "Kolvaro-Update/1";
// The most that one read from the network asks for.
inline constexpr std::size_t READ_SIZE = 131'072;

// Build settings (CMake: KOLVARO_UPDATE_MANIFEST_URL, KOLVARO_UPDATE_HOSTS).
extern const std::string_view DEFAULT_MANIFEST_URL;
extern const std::span<const std::string_view> ALLOWED_UPDATE_HOSTS;

// Where updates come from and how long to wait. The program uses built_in_settings(); tests pass
// their own server, hosts and certificate authority.
struct UpdateSettings {
    std::string manifest_url;
    std::vector<std::string> allowed_hosts;  // compared ignoring letter case
    std::filesystem::path ca_bundle;         // PEM file trusted alone; empty: the system's store
    // Each bounds connecting and, separately, every wait for data.
    std::chrono::milliseconds manifest_timeout{6'000};
    std::chrono::milliseconds download_timeout{45'000};
    std::filesystem::path download_dir;  // empty: the system's temporary folder
};

// DEFAULT_MANIFEST_URL, ALLOWED_UPDATE_HOSTS and the default time-outs.
const UpdateSettings& built_in_settings();

// A validated manifest: version accepted by version_tuple, download_url by validate_update_url,
// sha256 64 lower-case hexadecimal digits, notes without leading white space and at most 4,000
// characters. Fields have no surrounding white space (notes may end in some after the cut).
struct UpdateInfo {
    std::string version;
    std::string download_url;
    std::string sha256;
    std::string notes;
};

using VersionTuple = std::array<std::uint32_t, 4>;

// "1.6" -> {1, 6, 0, 0}. Two to four dot-separated groups of ASCII digits, an optional lower-case
// "v" in front, white space around. Anything else, or a group above 2^32 - 1, throws
// "Ungültige Versionsnummer: 'value'".
VersionTuple version_tuple(std::string_view value);

// True only when candidate is strictly newer; trailing zero groups do not count.
bool is_newer_version(std::string_view candidate, std::string_view current);

// Returns the value unchanged when it is an https URL with a path on one of the allowed hosts
// (port, query and fragment allowed, user information not); throws
// "Die Update-Adresse ist nicht zulässig." otherwise.
std::string validate_update_url(std::string_view value, const UpdateSettings& settings = built_in_settings());

// A response body read piece by piece.
class ResponseBody {
public:
    virtual ~ResponseBody() = default;
    // Fills at most buffer.size() bytes and returns how many; 0 only at the end of the body.
    // Failures of the transport throw (not UpdateError).
    virtual std::size_t read(std::span<char> buffer) = 0;
};

// The whole body, never asking for more than maximum + 1 bytes in all; a body of exactly maximum
// bytes is accepted, a longer one throws "Die heruntergeladene Datei ist unerwartet groß.".
std::string read_limited(ResponseBody& response, std::size_t maximum);

// The manifest's bytes (UTF-8, one byte-order mark allowed) turned into an UpdateInfo.
UpdateInfo parse_update_info(std::string_view body, const UpdateSettings& settings = built_in_settings());

// Fetches and validates the manifest at settings.manifest_url. Whether it offers a newer version
// is left to the caller.
UpdateInfo fetch_update_info(const UpdateSettings& settings = built_in_settings());

// Downloads the installer, checks its size and SHA-256 and returns the path of the verified file
// "Kolvaro-Update-{version}-{random}.exe" in the download folder. After a failure no file of the
// download remains; the caller owns the returned file.
std::filesystem::path download_installer(const UpdateInfo& update,
                                         const UpdateSettings& settings = built_in_settings());

// The one argument the installer is started with: our installer takes it as "update what is
// installed" (same scope, folder and file types, the program started again at the end).
extern const std::string_view INSTALLER_UPDATE_SWITCH;

// Starts an existing ".exe" file (any letter case) directly as a separate process with
// INSTALLER_UPDATE_SWITCH as its only argument, without shell or inherited handles, and does not
// wait for it.
void launch_installer(const std::filesystem::path& path);

}  // namespace kolvaro::updater
