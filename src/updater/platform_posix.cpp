/*
 * Implements the updater's file and process services with POSIX calls. Each function turns a
 * failed call into a runtime_error whose German text includes the reason for the error number;
 * create_new_file alone reports one case, a name already taken, by its return value.
 */
#include "updater/platform.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

extern char** environ;

namespace kolvaro::updater::detail {
namespace {

std::string reason_text(int error) {
    const char* reason = nullptr;
    switch (error) {
        case ENOENT:
            reason = "Datei oder Ordner nicht gefunden";
            break;
        case EACCES:
        case EPERM:
            reason = "Keine Berechtigung";
            break;
        case ENOEXEC:
            reason = "Kein ausführbares Programm";
            break;
        case ENOSPC:
            reason = "Kein Speicherplatz mehr frei";
            break;
        default:
            reason = std::strerror(error);
            break;
    }
    return reason;
}

std::runtime_error failure(const char* what, int error) {
    return std::runtime_error(std::string(what) + " (" + reason_text(error) + ").");
}

}  // namespace

bool create_new_file(const std::filesystem::path& path) {
    // O_CREAT with O_EXCL tests and creates in one step, so two processes cannot both obtain the
    // name. A symbolic link at that name, even a dangling one, counts as taken.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw failure("Die temporäre Datei ließ sich nicht anlegen", errno);
    }
    ::close(fd);
    return true;
}

void allow_running(const std::filesystem::path& path) {
    // Sets the mode to exactly 0700, which also removes any rights of group and others.
    if (::chmod(path.c_str(), S_IRWXU) != 0) {
        throw failure("Die Datei ließ sich nicht ausführbar machen", errno);
    }
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // rename swaps the name in one step, but fails when the two paths lie on different file
    // systems.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw failure("Die Datei ließ sich nicht umbenennen", errno);
    }
}

void start_process(const std::filesystem::path& program, std::string_view argument) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Descriptors opened without close-on-exec by any library must not reach the installer.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Its own session, so that it outlives us; signals as a fresh process has them.
    sigset_t none;
    sigset_t reset;
    sigemptyset(&none);
    sigemptyset(&reset);
    // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default; the
    // empty mask leaves no signal blocked.
    sigaddset(&reset, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &reset);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // argv takes pointers to writable characters, so both strings are copied into locals that
    // outlive the call.
    std::string file = program.string();
    std::string first(argument);
    char* argv[] = {file.data(), first.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so the check below uses result and not errno.
    const int result = posix_spawn(&pid, file.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        throw std::runtime_error(reason_text(result) + ".");
    }
}

}  // namespace kolvaro::updater::detail
