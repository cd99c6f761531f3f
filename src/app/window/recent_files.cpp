#include "app/window/recent_files.hpp"

#include <QDir>
#include <QFileInfo>

#include "app/shared/qt_text.hpp"

namespace kolvaro::app {
namespace {

const QString KEY = QStringLiteral("recent_files");

// File names on Windows ignore letter case; elsewhere two spellings are two files.
constexpr Qt::CaseSensitivity FILE_NAME_CASE =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

QString normalised(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

}  // namespace

QStringList RecentFiles::paths() const {
    QStringList kept;
    // What another version or a hand-edited file left there is taken only as far as it is sane.
    for (const QString& path : settings_.value(KEY).toStringList()) {
        if (path.isEmpty() || kept.contains(path, FILE_NAME_CASE)) {
            continue;
        }
        kept << path;
        if (kept.size() == MAX_RECENT_FILES) {
            break;
        }
    }
    return kept;
}

void RecentFiles::add(const std::filesystem::path& path) {
    const QString entry = normalised(path_to_qstring(path));
    QStringList list = paths();
    list.removeIf([&](const QString& other) { return other.compare(entry, FILE_NAME_CASE) == 0; });
    list.prepend(entry);
    while (list.size() > MAX_RECENT_FILES) {
        list.removeLast();
    }
    store(list);
}

void RecentFiles::clear() {
    store({});
}

void RecentFiles::store(const QStringList& paths) {
    settings_.setValue(KEY, paths);
    settings_.sync();
}

}  // namespace kolvaro::app
