#pragma once
// Builders of drop payloads byte by byte, as the drag sources lay them out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outlook_drop/payloads.hpp"

namespace kolvaro::outlook_drop::testing {

inline void put_u32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// UTF-16LE bytes of UTF-16 code units, no terminator.
inline std::string utf16le(std::u16string_view units) {
    std::string out;
    for (const char16_t unit : units) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

// One record: 72 bytes of header noise, then the name field filled with `name` and zero-padded
// to its width. With `size`, dwFlags says FD_FILESIZE and nFileSizeHigh:nFileSizeLow hold it;
// without, the noise in the flags leaves that bit clear and the size fields are noise too.
inline std::string descriptor_record(std::string_view name_field_bytes, bool wide,
                                     std::optional<std::uint64_t> size = std::nullopt) {
    std::string record;
    put_u32(record, size ? FD_FILESIZE_FLAG : 0x1A1A1A1Au);
    record.resize(FILEDESCRIPTOR_SIZE_HIGH_OFFSET, '\x5A');
    if (size) {
        put_u32(record, static_cast<std::uint32_t>(*size >> 32));
        put_u32(record, static_cast<std::uint32_t>(*size));
    }
    record.resize(FILEDESCRIPTOR_FILENAME_OFFSET, '\x5A');
    record.append(name_field_bytes.substr(0, wide ? 520 : 260));
    record.resize(wide ? FILEDESCRIPTORW_SIZE : FILEDESCRIPTORA_SIZE, '\0');
    return record;
}

inline std::string wide_descriptor(const std::vector<std::u16string>& names) {
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(names.size()));
    for (const auto& name : names) {
        out += descriptor_record(utf16le(name), true);
    }
    return out;
}

// Wide records that carry their file's size.
inline std::string sized_wide_descriptor(const std::vector<std::pair<std::u16string, std::uint64_t>>& files) {
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(files.size()));
    for (const auto& [name, size] : files) {
        out += descriptor_record(utf16le(name), true, size);
    }
    return out;
}

// The names of parsed records, in order.
inline std::vector<std::string> names_of(const std::vector<DescribedFile>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) {
        names.push_back(file.name);
    }
    return names;
}

inline std::string ansi_descriptor(const std::vector<std::string>& names) {
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(names.size()));
    for (const auto& name : names) {
        out += descriptor_record(name, false);
    }
    return out;
}

// DROPFILES: pFiles, pt.x, pt.y, fNC, fWide, then `list` wherever pFiles points (appended).
inline std::string dropfiles(std::uint32_t files_offset, bool wide, std::string_view list) {
    std::string out;
    put_u32(out, files_offset);
    put_u32(out, 0xFFFFFFF6u);  // pt.x = -10
    put_u32(out, 7);
    put_u32(out, 1);
    put_u32(out, wide ? 1 : 0);
    out.append(list);
    return out;
}

}  // namespace kolvaro::outlook_drop::testing
