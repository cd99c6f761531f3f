#pragma once
// What the window does with a drop that needs no widget: splitting a dropped text into paths,
// picking the invoice files among them, watching the drop folder for files that a drag source
// writes there, and the window's line in the drop log. Standard C++ only; paths and text are UTF-8.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kolvaro::outlook_drop {

// Items of a list in the braced-list syntax: separated by white space; an item with white space
// in it enclosed in braces (which nest) or double quotes. Text that is not such a list (an
// unmatched brace or quote, a closing brace followed by more than white space) is one item.
// Items are trimmed and empty ones dropped. Backslashes are kept: in a dropped text they are
// Windows separators far more often than escapes.
std::vector<std::filesystem::path> parse_drop_paths(std::string_view data);

// The paths that name existing regular files ending in ".pdf" or ".xml" (any letter case), in
// order, each file once. Paths are compared with normalised separators, on Windows also without
// letter case, and the first spelling is kept.
std::vector<std::filesystem::path> supported_invoice_paths(const std::vector<std::filesystem::path>& paths);

struct DropFileState {
    std::int64_t modified_ns = 0;
    std::uintmax_t size = 0;
    friend bool operator==(const DropFileState&, const DropFileState&) = default;
};
using DropSnapshot = std::map<std::filesystem::path, DropFileState>;

// Every regular file below `directory`, at any depth; empty when it does not exist. A file whose
// status cannot be read is left out.
DropSnapshot snapshot_drop_directory(const std::filesystem::path& directory);

// The PDF and XML files below `directory` that are missing from `before` or changed since,
// newest first; equal times keep the order of the walk.
std::vector<std::filesystem::path> new_drop_files(const std::filesystem::path& directory, const DropSnapshot& before);

// The first 1,500 characters of `data` as a quoted literal: in single quotes (double quotes when
// only a single quote occurs), backslash, line feed, carriage return and tab escaped as \\ \n \r
// \t, other control characters as \xHH; everything printable, umlauts included, unchanged.
std::string drop_log_literal(std::string_view data);

// "Typ={type}; Daten={literal}; Temp={folder}", the window's drop-log line after its time stamp.
std::string drop_diagnostic_message(std::string_view type, std::string_view data,
                                    const std::filesystem::path& drop_folder);

}  // namespace kolvaro::outlook_drop
