#include "outlook_drop/text.hpp"

namespace kolvaro::outlook_drop::text {

// Without a system code page the names of Windows drag sources are read as Windows-1252.
std::string ansi_code_page_to_utf8(std::string_view bytes) {
    return windows_1252_to_utf8(bytes);
}

}  // namespace kolvaro::outlook_drop::text
