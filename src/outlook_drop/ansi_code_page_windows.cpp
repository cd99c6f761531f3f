#include "outlook_drop/text.hpp"

#include <windows.h>

#include <climits>

namespace kolvaro::outlook_drop::text {

std::string ansi_code_page_to_utf8(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    // Payloads are bounded far below INT_MAX before they are decoded; a larger one is cut rather
    // than overflowing the length argument.
    const int length = bytes.size() > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(bytes.size());
    // Without MB_ERR_INVALID_CHARS the conversion never fails on bad bytes; it substitutes them.
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (needed <= 0) {
        return windows_1252_to_utf8(bytes);
    }
    std::u16string wide(static_cast<std::size_t>(needed), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(wide.data()), needed);
    return utf16_to_utf8(wide);
}

}  // namespace kolvaro::outlook_drop::text
