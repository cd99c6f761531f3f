#include "app/drop/drop_folder.hpp"

#include <QDir>
#include <QTemporaryDir>

#include "app/window/qt_text.hpp"
#include "common/error.hpp"

namespace kolvaro::app {

DropFolder::DropFolder()
    // QTemporaryDir creates the directory with mkdtemp semantics: unique and mode 0700.
    : directory_(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/Kolvaro-Outlook-XXXXXX"))) {
    if (!directory_->isValid()) {
        throw Error("Der Ordner für abgelegte Dateien konnte nicht angelegt werden: " +
                    to_utf8(directory_->errorString()));
    }
    path_ = to_path(directory_->path());
}

DropFolder::~DropFolder() = default;

std::filesystem::path DropFolder::path() const { return path_; }

void DropFolder::remove() {
    if (directory_) {
        directory_->remove();  // removes what it can; a file held open elsewhere stays
        directory_->setAutoRemove(false);
        directory_.reset();
    }
}

}  // namespace kolvaro::app
