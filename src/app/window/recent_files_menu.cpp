#include "app/window/recent_files_menu.hpp"

#include <utility>

#include <QAction>
#include <QDir>
#include <QFileInfo>

#include "app/window/qt_text.hpp"
#include "app/window/recent_files.hpp"

namespace kolvaro::app {

RecentFilesMenu::RecentFilesMenu(RecentFiles& recent, OpenPath open, QWidget* parent)
    : QMenu(QStringLiteral("&Zuletzt geöffnet"), parent), recent_(recent), open_(std::move(open)) {
    connect(this, &QMenu::aboutToShow, this, &RecentFilesMenu::refresh);
    refresh();
}

void RecentFilesMenu::refresh() {
    clear();
    const QStringList paths = recent_.paths();
    if (paths.isEmpty()) {
        addAction(QStringLiteral("Keine zuletzt geöffneten Dateien"))->setEnabled(false);
        return;
    }
    int number = 0;
    for (const QString& path : paths) {
        ++number;
        // The number is the access key for the first nine; "&" in a path must stay visible.
        QString label = QString(path).replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString key = number < 10 ? QStringLiteral("&%1").arg(number) : QStringLiteral("1&0");
        label = key + QStringLiteral("  ") + label;
        QAction* const action = addAction(label);
        action->setData(path);
        if (!QFileInfo(path).isFile()) {
            action->setEnabled(false);
            action->setToolTip(QStringLiteral("Die Datei ist nicht mehr vorhanden."));
            continue;
        }
        connect(action, &QAction::triggered, this, [this, path] { open_(to_path(QDir::fromNativeSeparators(path))); });
    }
    addSeparator();
    connect(addAction(QStringLiteral("Liste leeren")), &QAction::triggered, this, [this] { recent_.clear(); });
}

}  // namespace kolvaro::app
