// Untrusted drop payloads from other programs: file-group descriptors (wide and ANSI), DROPFILES
// blocks, dropped text in the braced-list form and the names taken from them. Nothing worse than
// DropError may come out. The first byte picks the parser, so one corpus reaches all of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "outlook_drop/drop_files.hpp"
#include "outlook_drop/payloads.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace kolvaro::outlook_drop;
    if (size == 0) return 0;
    const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    try {
        switch (bytes[0] % 5) {
            case 0:
            case 1:
                for (const DescribedFile& file : parse_file_group_descriptor(data, bytes[0] % 5 == 0)) {
                    const std::string safe =
                        fit_to_path_length("C:/Temp/Kolvaro-Outlook-abcdef", safe_attachment_filename(file.name, 0));
                    has_supported_suffix(safe);
                }
                break;
            case 2:
                parse_hdrop(data);
                break;
            case 3:
                parse_drop_paths(data);
                break;
            case 4:
                decode_zero_terminated(data, TextEncoding::utf16le, 2);
                decode_zero_terminated(data, TextEncoding::windows_1252, 1);
                safe_attachment_filename(data, 7);
                break;
        }
    } catch (const DropError&) {
    }
    return 0;
}
