#pragma once
// "Open with the associated program", behind a seam so that tests never start a real program.

#include <filesystem>

#include "app/platform/platform.hpp"

namespace kolvaro::app {

class FileLauncher {
public:
    virtual ~FileLauncher() = default;
    // Starts the program without waiting for it; throws kolvaro::Error with a German message.
    virtual void open(const std::filesystem::path& path) = 0;
};

class SystemFileLauncher : public FileLauncher {
public:
    void open(const std::filesystem::path& path) override { open_with_associated_program(path); }
};

}  // namespace kolvaro::app
