#pragma once
// Saving a user-chosen file from the window and kolvaro-inspect: written beside the target and
// renamed onto it once complete (QSaveFile), a target that exists and is not a regular file
// refused before and again just before the rename, and every failure named in German from the
// system's error code. UI or worker thread; one object per save.

#include <filesystem>
#include <string_view>

#include <QSaveFile>
#include <QString>

namespace kolvaro::app {

class SaveBeside {
public:
    // Opens the file beside `target`. With `write_in_place_fallback`, a folder where no file can be
    // created beside the target gets the target written in place, as QSaveFile allows.
    explicit SaveBeside(const std::filesystem::path& target, bool write_in_place_fallback = false);
    SaveBeside(const SaveBeside&) = delete;
    SaveBeside& operator=(const SaveBeside&) = delete;

    bool ok() const { return problem_.isEmpty(); }
    // The German reason of the first failure; empty while none.
    const QString& problem() const { return problem_; }

    // False, with problem() set, once a write failed.
    bool write(std::string_view piece);
    // For writers that need a device (QPdfWriter); check ok() before.
    QIODevice& device() { return file_; }
    // Ends a save whose content failed on the way; the target stays as it was.
    void fail(const QString& reason);
    // Ends a save the user cancelled; the target stays as it was.
    void cancel() { fail(QStringLiteral("Abgebrochen.")); }
    // Renames the finished file onto the target. False, with problem() set, when that failed.
    bool commit();

private:
    void failed_with_errno(int error);

    std::filesystem::path target_;
    QSaveFile file_;
    QString problem_;
};

}  // namespace kolvaro::app
