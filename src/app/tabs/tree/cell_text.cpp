#include "app/tabs/tree/cell_text.hpp"

#include "app/shared/qt_text.hpp"

namespace kolvaro::app {
namespace {

// Byte offset after the first `limit` code points, or npos when the text has no more than that.
std::size_t cut_point(std::string_view utf8, qsizetype limit) {
    // A code point is at most four bytes, so a text this short never needs cutting.
    if (utf8.size() <= static_cast<std::size_t>(limit)) return std::string_view::npos;
    qsizetype count = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) {
            if (count == limit) return at;
            ++count;
        }
    }
    return std::string_view::npos;
}

}  // namespace

QString capped_cell_text(std::string_view utf8) {
    const std::size_t cut = cut_point(utf8, CELL_TEXT_LIMIT);
    if (cut == std::string_view::npos) return to_qstring(utf8);
    return to_qstring(utf8.substr(0, cut)) + QChar(0x2026);
}

bool cell_text_is_cut(std::string_view utf8) {
    return cut_point(utf8, CELL_TEXT_LIMIT) != std::string_view::npos;
}

}  // namespace kolvaro::app
