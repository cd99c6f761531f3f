#pragma once
// The private folder into which members of containers are unpacked: created for the current
// user only, under a name of its own, and deleted with everything in it when the workspace goes.
// A name from a container is only ever a bare, made-safe file name in it, never a path.

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace kolvaro::inbox {

// The name of every workspace folder begins so, and nothing else's of this program.
inline constexpr const char* WORKSPACE_PREFIX = "Kolvaro-Posteingang-";

class Workspace {
public:
    // Throws ContainerError when the folder cannot be created.
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // A new file for a member called `outside_name`, created exclusively in a numbered folder of
    // its own, so that the window can show the member's name unchanged: the safe form of the
    // outside name's last part, ending in `suffix` unless it already does (".xml", ".pdf", …:
    // what the reader tells files by).
    struct NewFile {
        std::filesystem::path path;
        std::FILE* file = nullptr;  // owned by the caller
    };
    NewFile create(std::string_view outside_name, std::string_view suffix);
    // Removes a file that create made, with its folder; errors are ignored.
    static void discard(const std::filesystem::path& made);

private:
    std::filesystem::path folder_;
    std::atomic<unsigned long> next_{0};
};

}  // namespace kolvaro::inbox
