#include "app/drop/stale_drop_folders.hpp"

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kolvaro::app {

namespace fs = std::filesystem;

namespace {

// Another user's folder is theirs to clean up, even where the temporary directory is shared.
bool is_own_folder(const fs::path& folder) {
#if defined(_WIN32)
    std::error_code error;
    return fs::symlink_status(folder, error).type() == fs::file_type::directory && !error;
#else
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
#endif
}

std::optional<unsigned long> locked_by(const fs::path& folder) {
    std::ifstream in(folder / FOLDER_LOCK, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned long id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end == text.data() || id == 0) return std::nullopt;
    return id;
}

}  // namespace

bool write_folder_lock(const fs::path& folder) {
    std::ofstream out(folder / FOLDER_LOCK, std::ios::binary | std::ios::trunc);
    out << current_process_id() << '\n';
    out.close();
    return static_cast<bool>(out);
}

std::size_t remove_stale_folders(const fs::path& directory, const char* prefix) noexcept {
    std::size_t removed = 0;
    try {
        std::error_code error;
        for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
            const fs::path folder = it->path();
            if (!folder.filename().string().starts_with(prefix) || !is_own_folder(folder)) continue;
            const auto owner = locked_by(folder);
            if (!owner || *owner == current_process_id() || process_is_running(*owner)) continue;
            std::error_code ignored;
            if (fs::remove_all(folder, ignored) > 0 && !ignored) ++removed;
        }
    } catch (...) {
        // A folder that cannot be read or removed stays for a later start.
    }
    return removed;
}

#if defined(_WIN32)

unsigned long current_process_id() {
    return GetCurrentProcessId();
}

bool process_is_running(unsigned long id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) {
        // Access denied means it exists; an invalid parameter, that it does not.
        return GetLastError() != ERROR_INVALID_PARAMETER;
    }
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

#else

unsigned long current_process_id() {
    return static_cast<unsigned long>(getpid());
}

bool process_is_running(unsigned long id) {
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

#endif

}  // namespace kolvaro::app
