#pragma once
// Writing a file whole or not at all: into a fresh file beside the target, renamed onto the
// target once complete. A target that exists and is not a regular file is refused. A writer that cannot be trusted with a failing path (Poppler's PNG writer
// crashes when it cannot open its file) only ever gets a path that already exists.

#include <filesystem>
#include <optional>
#include <string>

#include "common/file_target.hpp"

namespace kolvaro::inspect {

class FileBeside {
public:
    // Creates an empty file beside `target`, exclusively. On failure `problem()` is the German
    // reason and no file exists.
    explicit FileBeside(std::filesystem::path target);
    // Removes the file unless it was committed.
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    bool ok() const { return !problem_; }
    const std::string& problem() const { return *problem_; }
    const std::filesystem::path& path() const { return path_; }

    // Moves the file onto the target, replacing it. False with `problem()` set when that failed;
    // the file is then removed.
    bool commit();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    std::optional<std::string> problem_;
    bool committed_ = false;
};

using kolvaro::write_failure_reason;

}  // namespace kolvaro::inspect
