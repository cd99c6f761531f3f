#pragma once
// "Zuletzt geöffnet": the files opened last, newest first, kept in the user's settings so that
// the next start offers them again. Every call reads or writes the settings anew, so that two
// windows do not overwrite each other's list with a stale copy.

#include <filesystem>

#include <QSettings>
#include <QStringList>

namespace kolvaro::app {

inline constexpr int MAX_RECENT_FILES = 10;

class RecentFiles {
public:
    explicit RecentFiles(QSettings& settings) : settings_(settings) {}

    // Absolute paths in native form, newest first, at most MAX_RECENT_FILES.
    QStringList paths() const;
    // Puts the file first; an entry for the same file further down goes, the oldest beyond
    // MAX_RECENT_FILES as well.
    void add(const std::filesystem::path& path);
    void clear();

private:
    void store(const QStringList& paths);

    QSettings& settings_;
};

}  // namespace kolvaro::app
