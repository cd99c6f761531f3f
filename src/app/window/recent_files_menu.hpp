#pragma once
// The submenu "Zuletzt geöffnet" of the Datei menu. It is filled each time it opens, so that a
// file deleted or moved since is shown greyed out and cannot be chosen.

#include <filesystem>
#include <functional>

#include <QMenu>

namespace kolvaro::app {

class RecentFiles;

class RecentFilesMenu : public QMenu {
public:
    using OpenPath = std::function<void(const std::filesystem::path&)>;

    RecentFilesMenu(RecentFiles& recent, OpenPath open, QWidget* parent);

    // Rebuilds the entries from the settings; the menu calls it before it shows.
    void refresh();

private:
    RecentFiles& recent_;
    OpenPath open_;
};

}  // namespace kolvaro::app
