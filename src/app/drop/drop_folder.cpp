#include "app/drop/drop_folder.hpp"

#include <QDir>
#include <QTemporaryDir>

#include "app/drop/stale_drop_folders.hpp"
#include "app/window/qt_text.hpp"
#include "common/error.hpp"

namespace kolvaro::app {

namespace {

// Folders of earlier runs that ended by a crash or a kill go first.
QString cleaned_temp_path() {
    remove_stale_folders(to_path(QDir::tempPath()), DROP_FOLDER_PREFIX);
    return QDir::tempPath();
}

}  // namespace

DropFolder::DropFolder()
    // QTemporaryDir creates the directory with mkdtemp semantics: unique and mode 0700.
    : directory_(std::make_unique<QTemporaryDir>(cleaned_temp_path() + QStringLiteral("/") +
                                                 QString::fromUtf8(DROP_FOLDER_PREFIX) + QStringLiteral("XXXXXX"))) {
    if (!directory_->isValid()) {
        throw Error("Der Ordner für abgelegte Dateien konnte nicht angelegt werden: " +
                    to_utf8(directory_->errorString()));
    }
    path_ = to_path(directory_->path());
    // Without its lock the folder is only left behind, never mistaken for a stale one.
    write_folder_lock(path_);
}

DropFolder::~DropFolder() = default;

std::filesystem::path DropFolder::path() const {
    return path_;
}

void DropFolder::remove() {
    if (directory_) {
        directory_->remove();  // removes what it can; a file held open elsewhere stays
        directory_->setAutoRemove(false);
        directory_.reset();
    }
}

}  // namespace kolvaro::app
