#include "app/window/resources.hpp"

#include <system_error>

#include <QCoreApplication>

#include "app/window/qt_text.hpp"

namespace kolvaro::app {
namespace {

std::filesystem::path resource_directory() {
    const auto program_dir = to_path(QCoreApplication::applicationDirPath());
    std::error_code error;
    if (std::filesystem::is_directory(program_dir / "assets", error)) {
        return program_dir;
    }
#ifdef KOLVARO_SOURCE_ROOT
    const auto source_root = std::filesystem::u8path(KOLVARO_SOURCE_ROOT);
    if (std::filesystem::is_directory(source_root, error)) {
        return source_root;
    }
#endif
    return program_dir;
}

}  // namespace

std::filesystem::path bundled_resource_path(std::initializer_list<std::filesystem::path> components) {
    auto path = resource_directory();
    for (const auto& component : components) {
        path /= component;
    }
    return path;
}

}  // namespace kolvaro::app
