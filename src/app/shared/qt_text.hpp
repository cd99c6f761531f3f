#pragma once
// Conversions at the widget boundary: the core speaks UTF-8 std::string and std::filesystem::path,
// the widgets QString. UTF-16 for paths keeps non-ASCII names intact on every system.

#include <filesystem>
#include <string>
#include <string_view>

#include <QString>

namespace kolvaro::app {

inline QString to_qstring(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline QString path_to_qstring(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}
inline std::string to_utf8(const QString& text) {
    return text.toStdString();
}
inline std::filesystem::path to_path(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

}  // namespace kolvaro::app
