#include "outlook_drop/payloads.hpp"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "outlook_drop/text.hpp"

namespace kolvaro::outlook_drop {
namespace {

constexpr std::size_t WIDE_NAME_BYTES = 520;
constexpr std::size_t ANSI_NAME_BYTES = 260;
constexpr std::size_t DROPFILES_HEADER_BYTES = 20;

std::uint32_t read_u32le(std::string_view data, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t{static_cast<unsigned char>(data[offset + i])} << (8 * i);
    }
    return value;
}

std::string decode(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::utf16le:
            return text::utf16le_to_utf8(bytes);
        case TextEncoding::windows_1252:
            return text::windows_1252_to_utf8(bytes);
        case TextEncoding::ansi_code_page:
            return text::ansi_code_page_to_utf8(bytes);
    }
    return text::windows_1252_to_utf8(bytes);
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The marks, embeddings, overrides and isolates of the bidirectional algorithm: invisible, they
// reorder what is shown of the name.
bool is_direction_control(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_forbidden(char32_t c) {
    return c <= 0x1F || c == U'<' || c == U'>' || c == U':' || c == U'"' || c == U'/' || c == U'\\' || c == U'|' ||
           c == U'?' || c == U'*' || c == 0x7F || is_direction_control(c);
}

template <typename Predicate>
std::u32string trim(std::u32string_view text, Predicate drop) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && drop(text[first])) {
        ++first;
    }
    while (last > first && drop(text[last - 1])) {
        --last;
    }
    return std::u32string(text.substr(first, last - first));
}

char32_t ascii_upper(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c;
}

// Windows opens a device instead of a file for these stems, whatever follows the first full stop
// and whatever spaces end the stem: "con.tar.gz" and "NUL .txt" are devices too.
bool is_reserved_device_name(std::u32string_view name) {
    std::u32string stem(name.substr(0, name.find(U'.')));
    while (!stem.empty() && stem.back() == U' ') {
        stem.pop_back();
    }
    std::transform(stem.begin(), stem.end(), stem.begin(), ascii_upper);
    if (stem == U"CON" || stem == U"PRN" || stem == U"AUX" || stem == U"NUL" || stem == U"CONIN$" ||
        stem == U"CONOUT$") {
        return true;
    }
    if (stem.size() == 4 && (stem.starts_with(U"COM") || stem.starts_with(U"LPT"))) {
        const char32_t digit = stem[3];
        // Windows counts the superscript digits ¹ ² ³ as port numbers as well.
        return (digit >= U'1' && digit <= U'9') || digit == U'\u00B9' || digit == U'\u00B2' || digit == U'\u00B3';
    }
    return false;
}

bool nothing_exists_at(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    // A path whose status cannot be read counts as taken: it is never overwritten.
    return status.type() == std::filesystem::file_type::not_found;
}

}  // namespace

std::string decode_zero_terminated(std::string_view data, TextEncoding encoding, std::size_t unit) {
    if (unit != 1 && unit != 2) {
        throw std::invalid_argument("decode_zero_terminated: unit must be 1 or 2 bytes");
    }
    std::size_t stop = 0;
    while (stop + unit <= data.size() && !std::all_of(data.begin() + static_cast<std::ptrdiff_t>(stop),
                                                      data.begin() + static_cast<std::ptrdiff_t>(stop + unit),
                                                      [](char byte) { return byte == '\0'; })) {
        stop += unit;
    }
    return stop == 0 ? std::string() : decode(data.substr(0, stop), encoding);
}

std::vector<DescribedFile> parse_file_group_descriptor(std::string_view data, bool unicode_names) {
    if (data.size() < 4) {
        throw DropError("Der Outlook-Dateideskriptor ist zu kurz.");
    }
    const std::uint32_t count = read_u32le(data, 0);
    if (count > MAX_DESCRIPTOR_FILES) {
        throw DropError("Der Outlook-Dateideskriptor enthält unplausibel viele Dateien.");
    }
    const std::size_t record = unicode_names ? FILEDESCRIPTORW_SIZE : FILEDESCRIPTORA_SIZE;
    const std::size_t name_bytes = unicode_names ? WIDE_NAME_BYTES : ANSI_NAME_BYTES;
    const std::size_t required = 4 + std::size_t{count} * record;
    if (data.size() < required) {
        throw DropError("Der Outlook-Dateideskriptor ist unvollständig (" + std::to_string(data.size()) +
                        " statt mindestens " + std::to_string(required) + " Bytes).");
    }
    std::vector<DescribedFile> files;
    files.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = 4 + i * record;
        const std::string_view field = data.substr(start + FILEDESCRIPTOR_FILENAME_OFFSET, name_bytes);
        DescribedFile file;
        file.name = unicode_names ? decode_zero_terminated(field, TextEncoding::utf16le, 2)
                                  : decode_zero_terminated(field, ANSI_ENCODING, 1);
        // dwFlags is the record's first field in both layouts.
        if ((read_u32le(data, start) & FD_FILESIZE_FLAG) != 0) {
            file.size = (std::uint64_t{read_u32le(data, start + FILEDESCRIPTOR_SIZE_HIGH_OFFSET)} << 32) |
                        read_u32le(data, start + FILEDESCRIPTOR_SIZE_LOW_OFFSET);
        }
        files.push_back(std::move(file));
    }
    return files;
}

std::vector<std::filesystem::path> parse_hdrop(std::string_view data) {
    if (data.size() < DROPFILES_HEADER_BYTES) {
        throw DropError("Die Explorer-Dropdaten sind zu kurz.");
    }
    const std::uint32_t files_offset = read_u32le(data, 0);
    const bool wide = read_u32le(data, 16) != 0;
    if (files_offset >= data.size()) {
        throw DropError("Die Explorer-Dropdaten enthalten einen ungültigen Offset.");
    }
    const std::string list = decode(data.substr(files_offset), wide ? TextEncoding::utf16le : ANSI_ENCODING);
    // Every piece between zeros counts, also after the list's double zero.
    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find('\0', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (end > start) {
            paths.push_back(text::path_from_utf8(std::string_view(list).substr(start, end - start)));
        }
        start = end + 1;
    }
    return paths;
}

std::string safe_attachment_filename(std::string_view name, std::size_t index) {
    std::string safe = safe_filename(name);
    if (safe.empty()) return "Outlook-Anhang-" + std::to_string(index + 1);
    return safe;
}

std::string safe_filename(std::string_view name) {
    std::u32string full = text::utf8_to_code_points(name);
    std::replace(full.begin(), full.end(), U'\\', U'/');
    const std::size_t slash = full.rfind(U'/');
    std::u32string bare =
        trim(slash == std::u32string::npos ? std::u32string_view(full) : std::u32string_view(full).substr(slash + 1),
             is_white_space);

    std::u32string replaced;
    replaced.reserve(bare.size());
    bool in_forbidden_run = false;
    for (const char32_t c : bare) {
        if (!is_forbidden(c)) {
            replaced += c;
        } else if (!in_forbidden_run) {
            replaced += U'_';
        }
        in_forbidden_run = is_forbidden(c);
    }
    std::u32string safe = trim(replaced, [](char32_t c) { return c == U' ' || c == U'.'; });
    if (safe.empty()) {
        return {};
    }
    if (is_reserved_device_name(safe)) {
        safe.insert(safe.begin(), U'_');
    }
    if (safe.size() > MAX_SAFE_FILENAME_LENGTH) {
        // The suffix decides whether the file is taken at all: the stem gives way, not the suffix.
        const std::string suffix(filename_suffix(text::code_points_to_utf8(safe)));
        const std::size_t suffix_length = text::utf8_to_code_points(suffix).size();
        if (suffix_length < MAX_SAFE_FILENAME_LENGTH / 2) {
            safe.erase(MAX_SAFE_FILENAME_LENGTH - suffix_length, safe.size() - MAX_SAFE_FILENAME_LENGTH);
        } else {
            safe.resize(MAX_SAFE_FILENAME_LENGTH);
        }
    }
    return text::code_points_to_utf8(safe);
}

std::string fit_to_path_length(const std::filesystem::path& directory, std::string_view filename,
                               std::size_t max_path_units) {
    const auto units = [](std::u32string_view code_points) {
        std::size_t count = 0;
        for (const char32_t c : code_points) {
            count += c > 0xFFFF ? 2 : 1;
        }
        return count;
    };
    constexpr std::size_t COUNTER_ROOM = 7;  // " (9999)"
    const std::size_t directory_units = units(text::utf8_to_code_points(text::path_to_utf8(directory))) + 1;
    std::u32string name = text::utf8_to_code_points(filename);
    const std::u32string suffix = text::utf8_to_code_points(filename_suffix(filename));
    if (directory_units + units(name) + COUNTER_ROOM <= max_path_units) {
        return std::string(filename);
    }
    std::u32string stem = name.substr(0, name.size() - suffix.size());
    const std::size_t fixed = directory_units + units(suffix) + COUNTER_ROOM;
    if (fixed + MIN_FITTED_STEM > max_path_units) {
        return std::string(filename);  // no useful room: the write reports the failure
    }
    while (!stem.empty() && fixed + units(stem) > max_path_units) {
        stem.pop_back();
    }
    // Windows drops trailing spaces and dots of a name; a cut must not end in one.
    while (!stem.empty() && (stem.back() == U' ' || stem.back() == U'.')) {
        stem.pop_back();
    }
    return text::code_points_to_utf8(stem + suffix);
}

std::string_view filename_suffix(std::string_view filename) {
    const std::size_t dot = filename.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == filename.size()) {
        return {};
    }
    return filename.substr(dot);
}

bool has_supported_suffix(std::string_view filename) {
    std::string suffix(filename_suffix(filename));
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return std::find(SUPPORTED_SUFFIXES.begin(), SUPPORTED_SUFFIXES.end(), suffix) != SUPPORTED_SUFFIXES.end();
}

std::filesystem::path unique_destination(const std::filesystem::path& directory, std::string_view filename) {
    // The last guard before the file system: an outside name never chooses the folder.
    const std::filesystem::path name = text::path_from_utf8(filename);
    if (filename.empty() || name != name.filename() || name == "." || name == ".." || name.has_root_name()) {
        throw DropIoError("Ungültiger Dateiname für den Outlook-Anhang: " + std::string(filename));
    }
    std::filesystem::path candidate = directory / name;
    if (nothing_exists_at(candidate)) {
        return candidate;
    }
    const std::string_view suffix = filename_suffix(filename);
    const std::string_view stem = filename.substr(0, filename.size() - suffix.size());
    for (int n = 2; n <= MAX_UNIQUE_COUNTER; ++n) {
        std::string numbered(stem);
        numbered.append(" (").append(std::to_string(n)).append(")").append(suffix);
        candidate = directory / text::path_from_utf8(numbered);
        if (nothing_exists_at(candidate)) {
            return candidate;
        }
    }
    throw DropIoError("Es konnte kein freier Dateiname für den Outlook-Anhang erzeugt werden.");
}

std::string read_stream(ByteStream& stream) {
    std::optional<std::uint64_t> remaining = stream.announced_size();
    if (remaining && *remaining > MAX_ATTACHMENT_BYTES) {
        throw DropError(ATTACHMENT_TOO_LARGE);
    }
    std::string bytes;
    if (remaining) {
        bytes.reserve(static_cast<std::size_t>(*remaining));
    }
    while (!remaining || *remaining != 0) {
        const std::size_t request =
            remaining ? static_cast<std::size_t>(std::min<std::uint64_t>(STREAM_READ_REQUEST_BYTES, *remaining))
                      : STREAM_READ_REQUEST_BYTES;
        const std::size_t before = bytes.size();
        bytes.resize(before + request);
        // Bounded by the request: the stream writes only into the room it was given.
        const std::size_t received = std::min(stream.read(bytes.data() + before, request), request);
        bytes.resize(before + received);
        if (received == 0) {
            break;
        }
        if (bytes.size() > MAX_ATTACHMENT_BYTES) {
            throw DropError(ATTACHMENT_TOO_LARGE);
        }
        if (remaining) {
            *remaining -= received;
        }
    }
    return bytes;
}

std::string read_medium_bytes(const StorageMedium& medium, std::optional<std::uint64_t> file_size) {
    if (const auto* block = std::get_if<MemoryBlock>(&medium)) {
        std::string_view bytes = block->bytes;
        if (file_size && *file_size < bytes.size()) {
            bytes = bytes.substr(0, static_cast<std::size_t>(*file_size));
        }
        // Checked before the copy; the outcome is the same as checking the copied buffer.
        if (bytes.size() > MAX_ATTACHMENT_BYTES) {
            throw DropError(ATTACHMENT_TOO_LARGE);
        }
        return std::string(bytes);
    }
    if (const auto* stream = std::get_if<std::reference_wrapper<ByteStream>>(&medium)) {
        std::string bytes = read_stream(stream->get());
        if (file_size && *file_size < bytes.size()) {
            bytes.resize(static_cast<std::size_t>(*file_size));
        }
        if (bytes.size() > MAX_ATTACHMENT_BYTES) {
            throw DropError(ATTACHMENT_TOO_LARGE);
        }
        return bytes;
    }
    throw DropError("Unbekannter Outlook-Datenträger: " + std::get<OtherMedium>(medium).kind);
}

}  // namespace kolvaro::outlook_drop
