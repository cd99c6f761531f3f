#include "app/platform/platform.hpp"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "app/shared/qt_text.hpp"
#include "common/error.hpp"

namespace kolvaro::app {

void enable_windows_dpi_awareness() {}

QStringList command_line_arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

void attach_to_console_for_output() {}

void open_with_associated_program(const std::filesystem::path& path) {
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{path_to_qstring(path)})) {
        throw Error("Das Programm „xdg-open“ konnte nicht gestartet werden.");
    }
}

}  // namespace kolvaro::app
