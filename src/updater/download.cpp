/*
 * Downloads an update installer and hands back its path only after its size and SHA-256 have been
 * checked. The data goes into a newly created file with a temporary suffix and is hashed while it
 * is written; the file gets its final name as the last step. A PartialFile guard owns the
 * temporary file until that rename, so a failure at any earlier point deletes it. Callers see
 * failures of the transfer as UpdateError, with the underlying exception nested where there was a
 * different one.
 */
#include <exception>
#include <fstream>
#include <random>
#include <vector>

#include "updater/https_client.hpp"
#include "updater/platform.hpp"
#include "updater/sha256.hpp"
#include "updater/text.hpp"
#include "updater/updater.hpp"

namespace kolvaro::updater {
namespace {

constexpr std::string_view PARTIAL_SUFFIX = ".download";

std::string random_part() {
    static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    // The bounds are inclusive and sizeof counts the terminating zero: 37 - 2 = 35 is the index of
    // the last character.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(ALPHABET) - 2);
    std::string part(12, ' ');
    for (char& c : part) {
        c = ALPHABET[pick(source)];
    }
    return part;
}

// A validated version is digits and dots already; a hand-made record must not steer the name
// out of the folder.
std::string name_safe(std::string_view version) {
    std::string safe(version);
    for (char& c : safe) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
        // Path separators become underscores, so "1.2/../x" turns into "1.2_.._x" and remains a
        // single file name.
        c = keep ? c : '_';
    }
    return safe;
}

std::filesystem::path create_partial_file(const std::filesystem::path& folder, std::string_view version) {
    const std::string prefix = "Kolvaro-Update-" + name_safe(version) + "-";
    for (int attempt = 0; attempt < 32; ++attempt) {
        std::filesystem::path path = folder / (prefix + random_part() + ".exe" + std::string(PARTIAL_SUFFIX));
        // A name that cannot be created is given up for a new random one, and the limit of 32
        // keeps an unusable folder from looping forever.
        if (detail::create_new_file(path)) {
            return path;
        }
    }
    throw std::runtime_error("Es fand sich kein freier Name für die temporäre Datei.");
}

// Digits only; a value too long for 64 bits is still a whole number, just a very large one.
std::optional<std::uint64_t> whole_number(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Dividing the limit tests for overflow before it happens: 1844674407370955161 followed by
        // 5 is exactly UINT64_MAX, while followed by 6 it saturates. Once saturated, the value
        // stays there for all further digits instead of wrapping round to a small number.
        value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    }
    return value;
}

// Deletes the partial file on every way out except a completed rename.
class PartialFile {
public:
    ~PartialFile() { discard(); }
    // Replaces the path without deleting a file held before. An empty path means that nothing is
    // owned.
    void set(std::filesystem::path path) { path_ = std::move(path); }
    const std::filesystem::path& path() const { return path_; }
    void release() { path_.clear(); }
    // Runs from the destructor, so it uses the error_code form of remove. Clearing the path makes
    // a second call do nothing.
    void discard() noexcept {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);  // already gone is fine
            path_.clear();
        }
    }

private:
    std::filesystem::path path_;
};

std::filesystem::path fetch_into(PartialFile& partial, const UpdateInfo& update, const std::string& expected_sha256,
                                 const UpdateSettings& settings) {
    std::error_code error;
    const std::filesystem::path folder =
        settings.download_dir.empty() ? std::filesystem::temp_directory_path(error) : settings.download_dir;
    // Can only be set by the look-up of the temporary folder; a configured folder leaves it clear.
    if (error) {
        throw std::runtime_error("Der temporäre Ordner ist nicht verfügbar.");
    }
    partial.set(create_partial_file(folder, update.version));
    std::filesystem::path destination = partial.path();
    // Only the last extension goes, so the ".exe" and the dots of the version stay.
    destination.replace_extension();  // without ".download"

    std::uint64_t size = 0;
    detail::Sha256 digest;
    {
        // The enclosing block ends the stream and the response before the rename, as Windows
        // generally refuses to rename a file that is still open.
        std::ofstream file(partial.path(), std::ios::binary | std::ios::trunc);
        if (!file) {
            throw std::runtime_error("Die temporäre Datei ließ sich nicht öffnen.");
        }
        detail::HttpsResponse response({
            .url = update.download_url,
            .ca_bundle = settings.ca_bundle,
            .timeout = settings.download_timeout,
            .check_redirect = [&settings](const std::string& url) { validate_update_url(url, settings); },
        });
        // The address that finally answered is checked before any of the body is written to the
        // file.
        validate_update_url(response.final_url(), settings);
        // The announced length only allows an early refusal. A missing or blank header is
        // accepted, because the read loop counts for itself.
        if (const auto length = response.header("Content-Length")) {
            const std::string_view value = detail::trim_space(*length);
            if (!value.empty()) {
                const std::optional<std::uint64_t> announced = whole_number(value);
                if (!announced) {
                    throw std::runtime_error("Der Server nannte eine ungültige Länge.");
                }
                if (*announced > MAX_INSTALLER_BYTES) {
                    throw UpdateError("Das Update ist unerwartet groß.");
                }
            }
        }
        std::vector<char> buffer(READ_SIZE);
        for (;;) {
            const std::size_t count = response.read(buffer);
            if (count == 0) {
                break;
            }
            size += count;
            // Counts the bytes really received and is tested before the write, so the file never
            // grows past the limit, whatever the header said.
            if (size > MAX_INSTALLER_BYTES) {
                throw UpdateError("Das Update ist unerwartet groß.");
            }
            const std::string_view piece(buffer.data(), count);
            digest.update(piece);
            file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            if (!file) {
                throw std::runtime_error("Die temporäre Datei ließ sich nicht schreiben.");
            }
        }
        file.close();
        // Buffered data may reach the disk only on close, so a full disk can show up as late as
        // here.
        if (!file) {
            throw std::runtime_error("Die temporäre Datei ließ sich nicht schreiben.");
        }
    }
    if (size == 0) {
        throw UpdateError("Der Update-Download ist leer.");
    }
    // An exact text comparison, which is why download_installer lower-cases the expected value
    // first.
    if (digest.hex_digest() != expected_sha256) {
        throw UpdateError("Die SHA-256-Prüfsumme des Updates stimmt nicht überein.");
    }
    detail::allow_running(partial.path());
    detail::replace_file(partial.path(), destination);
    // Must follow the rename: if replace_file throws, the guard still owns the temporary file and
    // deletes it.
    partial.release();
    return destination;
}

}  // namespace

std::filesystem::path download_installer(const UpdateInfo& update, const UpdateSettings& settings) {
    validate_update_url(update.download_url, settings);
    const std::string expected = detail::ascii_lower(update.sha256);
    if (!detail::is_sha256_hex(expected)) {
        throw UpdateError("Das Update besitzt keine gültige SHA-256-Prüfsumme.");
    }
    // Declared outside the try block, so that when a handler discards the file, unwinding has
    // already closed the stream that was writing to it.
    PartialFile partial;
    try {
        return fetch_into(partial, update, expected, settings);
    } catch (const UpdateError&) {
        partial.discard();
        throw;
    } catch (const std::exception& error) {
        partial.discard();
        std::throw_with_nested(
            UpdateError(std::string("Das Update konnte nicht heruntergeladen werden: ") + error.what()));
    }
}

}  // namespace kolvaro::updater
