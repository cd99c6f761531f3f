#pragma once
// The data side of drops: file-group descriptors and DROPFILES blocks turned into names and
// paths, virtual-file names made safe and unique in the drop folder, and the bytes of a storage
// medium read under a size limit. Stateless; no OLE, no window. Bytes are std::string(_view),
// text is UTF-8. Every failure is a DropError with the finished German message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/error.hpp"

namespace kolvaro::outlook_drop {

class DropError : public kolvaro::Error {
public:
    using kolvaro::Error::Error;
};

// A file-system failure in the drop folder (no free name, a file that could not be written).
class DropIoError : public DropError {
public:
    using DropError::DropError;
};

enum class TextEncoding {
    utf16le,
    windows_1252,
    ansi_code_page,  // the active ANSI code page on Windows, Windows-1252 elsewhere
};

// Suffixes, compared lower-cased, of the virtual files that are taken over.
// Invoices, and what the inbox opens: a whole message dragged out of Outlook arrives as ".msg".
inline constexpr std::array<std::string_view, 5> SUPPORTED_SUFFIXES{".pdf", ".xml", ".msg", ".eml", ".zip"};
inline constexpr std::size_t MAX_ATTACHMENT_BYTES = 104'857'600;
inline constexpr std::size_t FILEDESCRIPTOR_FILENAME_OFFSET = 72;
inline constexpr std::size_t FILEDESCRIPTOR_SIZE_HIGH_OFFSET = 64;
inline constexpr std::size_t FILEDESCRIPTOR_SIZE_LOW_OFFSET = 68;
inline constexpr std::uint32_t FD_FILESIZE_FLAG = 0x40;
inline constexpr std::size_t FILEDESCRIPTORW_SIZE = 592;
inline constexpr std::size_t FILEDESCRIPTORA_SIZE = 332;
inline constexpr TextEncoding ANSI_ENCODING = TextEncoding::ansi_code_page;
inline constexpr std::uint32_t MAX_DESCRIPTOR_FILES = 1000;
inline constexpr std::size_t STREAM_READ_REQUEST_BYTES = 1'048'576;
inline constexpr std::size_t MAX_SAFE_FILENAME_LENGTH = 240;  // code points
inline constexpr int MAX_UNIQUE_COUNTER = 9999;

inline constexpr const char* ATTACHMENT_TOO_LARGE = "Der Outlook-Anhang ist größer als 100 MB.";

// The text before the first unit (of `unit` = 1 or 2 bytes) whose bytes are all zero, or before a
// trailing part shorter than a unit. Never cuts inside a unit, so the zero high byte of a Latin
// letter does not end a wide name.
std::string decode_zero_terminated(std::string_view data, TextEncoding encoding, std::size_t unit);

// One record of a file-group descriptor.
struct DescribedFile {
    std::string name;                   // may be empty
    std::optional<std::uint64_t> size;  // nFileSizeHigh:nFileSizeLow, when FD_FILESIZE is set
    bool operator==(const DescribedFile&) const = default;
};

// One entry per record, in record order. Wide records are FILEDESCRIPTORW, otherwise
// FILEDESCRIPTORA with names in ANSI_ENCODING.
std::vector<DescribedFile> parse_file_group_descriptor(std::string_view data, bool unicode_names);

// The paths of a DROPFILES block in list order, neither filtered nor checked.
std::vector<std::filesystem::path> parse_hdrop(std::string_view data);

// A bare file name that Windows accepts, made from an outside name: folder parts dropped,
// forbidden characters and the controls of the text direction (which make "evil\u202Egpj.exe"
// show as "evilexe.jpg") replaced, device names (CON, LPT1, …) defused with a leading "_", at
// most MAX_SAFE_FILENAME_LENGTH code points, a longer name losing the end of its stem, not its
// suffix. `index` (zero-based) names an empty result.
std::string safe_attachment_filename(std::string_view name, std::size_t index);
// The same rules for any outside file name (the attachments named inside an invoice XML); empty
// when nothing of `name` is left, for the caller to name.
std::string safe_filename(std::string_view name);

// Windows' MAX_PATH without the terminating zero: longer paths fail in most programs that a
// dropped file is handed to, ours included.
inline constexpr std::size_t MAX_PLAIN_PATH_UNITS = 259;
inline constexpr std::size_t MIN_FITTED_STEM = 8;

// `filename` (a bare name) with its stem shortened so that directory/filename stays within
// `max_path_units` UTF-16 units, room for a " (9999)" counter included; the suffix is kept.
// Unchanged when it fits, or when not even MIN_FITTED_STEM characters of stem would.
std::string fit_to_path_length(const std::filesystem::path& directory, std::string_view filename,
                               std::size_t max_path_units = MAX_PLAIN_PATH_UNITS);

// The suffix by the last-dot rule: from the last full stop on, unless that is the first or the
// last character of the name; empty otherwise.
std::string_view filename_suffix(std::string_view filename);
bool has_supported_suffix(std::string_view filename);

// directory/filename, or "{stem} ({n}){suffix}" for the first n in 2…9999 under which nothing
// exists. `filename` must be a bare name (see safe_attachment_filename); DropIoError when all
// are taken.
std::filesystem::path unique_destination(const std::filesystem::path& directory, std::string_view filename);

// What read_stream needs of a stream; the OLE side adapts IStream to it.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // The size the stream announces, or nothing when it cannot tell (a failed Stat).
    virtual std::optional<std::uint64_t> announced_size() = 0;
    // Up to `count` bytes into `buffer`; gives how many arrived, 0 at the end. Throws on failure.
    virtual std::size_t read(char* buffer, std::size_t count) = 0;
};

// The stream's bytes, read in requests of at most STREAM_READ_REQUEST_BYTES. Fails before any
// read when the announced size is above MAX_ATTACHMENT_BYTES and as soon as the running total is.
std::string read_stream(ByteStream& stream);

// The payload of a storage medium: a memory block (viewed, not owned), a stream, or another
// kind, named for the message.
struct MemoryBlock {
    std::string_view bytes;
};
struct OtherMedium {
    std::string kind;
};
using StorageMedium = std::variant<MemoryBlock, std::reference_wrapper<ByteStream>, OtherMedium>;

// The medium's bytes, at most `file_size` of them when the descriptor gave the file's size: drag
// sources hand over memory blocks that Windows rounds up, and the rest is not the file's.
std::string read_medium_bytes(const StorageMedium& medium, std::optional<std::uint64_t> file_size = std::nullopt);

}  // namespace kolvaro::outlook_drop
