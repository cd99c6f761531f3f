#include "app/window/window_geometry.hpp"

#include <QSettings>
#include <QWidget>

namespace kolvaro::app {
namespace {

const QString KEY = QStringLiteral("window/geometry");

}  // namespace

void restore_window_geometry(QWidget& window, const QSettings& settings) {
    const QByteArray stored = settings.value(KEY).toByteArray();
    if (!stored.isEmpty()) {
        window.restoreGeometry(stored);
    }
}

void save_window_geometry(const QWidget& window, QSettings& settings) {
    settings.setValue(KEY, window.saveGeometry());
    settings.sync();
}

}  // namespace kolvaro::app
