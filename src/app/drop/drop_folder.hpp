#pragma once
// The folder into which dropped virtual files (Outlook attachments) are written: a fresh,
// user-only directory "Kolvaro-Outlook-…" in the temporary directory, owned by the window. It
// holds a lock file with the process id, so that a later start removes it when this process
// died without deleting it; making one first removes such stale folders.

#include <filesystem>
#include <memory>

class QTemporaryDir;

namespace kolvaro::app {

class DropFolder {
public:
    // Throws kolvaro::Error when the directory cannot be created.
    DropFolder();
    ~DropFolder();
    DropFolder(const DropFolder&) = delete;
    DropFolder& operator=(const DropFolder&) = delete;

    std::filesystem::path path() const;

    // Deletes the folder with everything in it as far as possible; whatever cannot be deleted
    // stays behind, without a message. Later calls do nothing.
    void remove();

private:
    std::unique_ptr<QTemporaryDir> directory_;
    std::filesystem::path path_;
};

}  // namespace kolvaro::app
