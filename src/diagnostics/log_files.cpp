#include "diagnostics/log_files.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "common/version.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace kolvaro::diagnostics {

namespace fs = std::filesystem;

fs::path previous_log_path(const fs::path& path) {
    fs::path name = path.stem();
    name += ".1";
    name += path.extension();
    return path.parent_path() / name;
}

#if defined(_WIN32)

fs::path log_directory() {
    fs::path base;
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != L'\0') {
        base = local;
    }
    if (base.empty()) {
        std::error_code ignored;
        base = fs::temp_directory_path(ignored);
    }
    return base / APP_NAME;
}

std::FILE* open_log_for_append(const fs::path& path) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    const std::uintmax_t size = fs::file_size(path, ignored);
    if (!ignored && size >= MAX_LOG_BYTES) {
        fs::rename(path, previous_log_path(path), ignored);  // replaces the older copy
    }
    return _wfopen(path.c_str(), L"ab");
}

#else

namespace {

constexpr const char* FOLDER_NAME = "kolvaro";

fs::path home_directory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir == '/') {
        return found->pw_dir;
    }
    return {};
}

// Ours, and open to nobody else; a folder of ours that is too open is closed.
bool is_private(int fd, bool directory) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid()) {
        return false;
    }
    if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
        return false;
    }
    if ((info.st_mode & 077) != 0 && fchmod(fd, directory ? 0700 : 0600) != 0) {
        return false;
    }
    return true;
}

}  // namespace

fs::path log_directory() {
    // Relative values are invalid by the XDG rules and ignored.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return fs::path(state) / FOLDER_NAME;
    }
    const fs::path home = home_directory();
    if (!home.empty()) {
        return home / ".local" / "state" / FOLDER_NAME;
    }
    std::error_code ignored;
    return fs::temp_directory_path(ignored) / (std::string(FOLDER_NAME) + "-" + std::to_string(geteuid()));
}

std::FILE* open_log_for_append(const fs::path& path) {
    const fs::path folder = path.parent_path();
    std::error_code ignored;
    fs::create_directories(folder.parent_path(), ignored);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return nullptr;
    }
    // The folder and then the file are opened without following a link, and checked through
    // the descriptors, so that nothing can be swapped in between the check and the write.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        return nullptr;
    }
    if (!is_private(dir, true)) {
        close(dir);
        return nullptr;
    }
    // Inside the checked folder, by its descriptor: a link put in the file's place is moved aside
    // like the file, never followed.
    struct stat current {};
    if (fstatat(dir, path.filename().c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(current.st_mode) &&
        static_cast<std::uintmax_t>(current.st_size) >= MAX_LOG_BYTES) {
        renameat(dir, path.filename().c_str(), dir, previous_log_path(path).filename().c_str());
    }
    const int fd = openat(dir, path.filename().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(dir);
    if (fd < 0) {
        return nullptr;
    }
    if (!is_private(fd, false)) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "a");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

#endif

bool make_private_file(const fs::path& path) {
    std::FILE* const file = open_log_for_append(path);
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

}  // namespace kolvaro::diagnostics
