#include "app/platform/platform.hpp"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "app/window/qt_text.hpp"
#include "common/error.hpp"

namespace kolvaro::app {

void enable_windows_dpi_awareness() {}

void open_with_associated_program(const std::filesystem::path& path) {
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{path_to_qstring(path)})) {
        throw Error("Das Programm „xdg-open“ konnte nicht gestartet werden.");
    }
}

}  // namespace kolvaro::app
