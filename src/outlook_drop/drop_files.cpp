#include "outlook_drop/drop_files.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwctype>
#include <optional>
#include <system_error>
#include <utility>

#include "outlook_drop/payloads.hpp"
#include "outlook_drop/text.hpp"

namespace kolvaro::outlook_drop {
namespace {

namespace fs = std::filesystem;
namespace text = outlook_drop::text;

constexpr std::size_t MAX_LOGGED_CHARACTERS = 1500;

bool is_list_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view item) {
    while (!item.empty() && is_list_space(item.front())) {
        item.remove_prefix(1);
    }
    while (!item.empty() && is_list_space(item.back())) {
        item.remove_suffix(1);
    }
    return item;
}

// The items of a braced list, or nothing when the text is no well-formed list.
std::optional<std::vector<std::string_view>> split_braced_list(std::string_view data) {
    std::vector<std::string_view> items;
    std::size_t i = 0;
    const std::size_t n = data.size();
    while (true) {
        while (i < n && is_list_space(data[i])) {
            ++i;
        }
        if (i == n) {
            return items;
        }
        if (data[i] == '{') {
            int depth = 1;
            const std::size_t start = ++i;
            for (; i < n && depth > 0; ++i) {
                if (data[i] == '\\' && i + 1 < n) {
                    ++i;  // an escaped brace does not count
                } else if (data[i] == '{') {
                    ++depth;
                } else if (data[i] == '}') {
                    --depth;
                }
            }
            if (depth > 0 || (i < n && !is_list_space(data[i]))) {
                return std::nullopt;
            }
            items.push_back(data.substr(start, i - 1 - start));
        } else if (data[i] == '"') {
            const std::size_t start = ++i;
            while (i < n && data[i] != '"') {
                i += (data[i] == '\\' && i + 1 < n) ? 2 : 1;
            }
            if (i >= n || (i + 1 < n && !is_list_space(data[i + 1]))) {
                return std::nullopt;
            }
            items.push_back(data.substr(start, i - start));
            ++i;
        } else {
            const std::size_t start = i;
            while (i < n && !is_list_space(data[i])) {
                ++i;
            }
            items.push_back(data.substr(start, i - start));
        }
    }
}

// The form in which two spellings of one file compare equal.
fs::path::string_type comparison_key(const fs::path& path) {
    fs::path::string_type key = path.lexically_normal().make_preferred().native();
#if defined(_WIN32)
    std::transform(key.begin(), key.end(), key.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c))); });
#endif
    return key;
}

bool has_invoice_suffix(const fs::path& path) {
    return outlook_drop::has_supported_suffix(text::path_to_utf8(path.filename()));
}

std::vector<std::pair<fs::path, DropFileState>> walk_drop_directory(const fs::path& directory) {
    std::vector<std::pair<fs::path, DropFileState>> files;
    std::error_code error;
    if (!fs::is_directory(directory, error)) {
        return files;
    }
    fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code status_error;
        if (!it->is_regular_file(status_error) || status_error) {
            continue;
        }
        const auto modified = it->last_write_time(status_error);
        if (status_error) {
            continue;
        }
        const auto size = it->file_size(status_error);
        if (status_error) {
            continue;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
        files.emplace_back(it->path(), DropFileState{static_cast<std::int64_t>(ns), size});
    }
    return files;
}

}  // namespace

std::vector<fs::path> parse_drop_paths(std::string_view data) {
    std::vector<fs::path> paths;
    if (trimmed(data).empty()) {
        return paths;
    }
    const auto items = split_braced_list(data).value_or(std::vector<std::string_view>{data});
    for (const std::string_view item : items) {
        if (const auto path = trimmed(item); !path.empty()) {
            paths.push_back(text::path_from_utf8(path));
        }
    }
    return paths;
}

std::vector<fs::path> supported_invoice_paths(const std::vector<fs::path>& paths) {
    std::vector<fs::path> kept;
    std::vector<fs::path::string_type> keys;
    for (const fs::path& path : paths) {
        auto key = comparison_key(path);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
            continue;
        }
        std::error_code error;
        // A folder opens in the inbox, as a ZIP or a saved mail does.
        const bool folder = fs::is_directory(path, error);
        if (!folder && (!has_invoice_suffix(path) || !fs::is_regular_file(path, error))) {
            continue;
        }
        keys.push_back(std::move(key));
        kept.push_back(path);
    }
    return kept;
}

DropSnapshot snapshot_drop_directory(const fs::path& directory) {
    DropSnapshot snapshot;
    for (auto& [path, state] : walk_drop_directory(directory)) {
        snapshot.emplace(std::move(path), state);
    }
    return snapshot;
}

std::vector<fs::path> new_drop_files(const fs::path& directory, const DropSnapshot& before) {
    auto files = walk_drop_directory(directory);
    std::erase_if(files, [&](const auto& file) {
        if (!has_invoice_suffix(file.first)) {
            return true;
        }
        const auto earlier = before.find(file.first);
        return earlier != before.end() && earlier->second == file.second;
    });
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.second.modified_ns > b.second.modified_ns; });
    std::vector<fs::path> paths;
    paths.reserve(files.size());
    for (auto& file : files) {
        paths.push_back(std::move(file.first));
    }
    return paths;
}

std::string drop_log_literal(std::string_view data) {
    std::u32string characters = text::utf8_to_code_points(data);
    if (characters.size() > MAX_LOGGED_CHARACTERS) {
        characters.resize(MAX_LOGGED_CHARACTERS);
    }
    const bool has_single = characters.find(U'\'') != std::u32string::npos;
    const bool has_double = characters.find(U'"') != std::u32string::npos;
    const char32_t quote = has_single && !has_double ? U'"' : U'\'';

    std::string literal;
    literal.reserve(characters.size() + 2);
    literal.push_back(static_cast<char>(quote));
    for (const char32_t c : characters) {
        if (c == U'\\' || c == quote) {
            literal.push_back('\\');
            literal.push_back(static_cast<char>(c));
        } else if (c == U'\n') {
            literal.append("\\n");
        } else if (c == U'\r') {
            literal.append("\\r");
        } else if (c == U'\t') {
            literal.append("\\t");
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(c));
            literal.append(escape);
        } else {
            text::append_utf8(literal, c);
        }
    }
    literal.push_back(static_cast<char>(quote));
    return literal;
}

std::string drop_diagnostic_message(std::string_view type, std::string_view data, const fs::path& drop_folder) {
    std::string message = "Typ=";
    message.append(type).append("; Daten=").append(drop_log_literal(data)).append("; Temp=");
    message.append(text::path_to_utf8(fs::path(drop_folder).make_preferred()));
    return message;
}

}  // namespace kolvaro::outlook_drop
