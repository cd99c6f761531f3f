/*
 * Starts a downloaded installer with the switch fixed at build time, after checking that the path
 * is a regular file ending in .exe. Failures of either step reach the caller as UpdateError.
 */
#include "updater/platform.hpp"
#include "updater/updater.hpp"

namespace kolvaro::updater {
namespace {

// On the native string, so that no name needs converting.
bool has_exe_suffix(const std::filesystem::path& path) {
    // Only the last extension counts: "setup.EXE" passes, "setup.exe.txt" does not. The character
    // type depends on the platform, hence the casts below.
    const std::filesystem::path::string_type suffix = path.extension().native();
    constexpr std::string_view EXE = ".exe";
    if (suffix.size() != EXE.size()) {
        return false;
    }
    for (std::size_t i = 0; i < EXE.size(); ++i) {
        auto c = suffix[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<decltype(c)>(c - 'A' + 'a');
        }
        if (c != static_cast<decltype(c)>(EXE[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

#ifndef KOLVARO_INSTALLER_UPDATE_SWITCH
#error "KOLVARO_INSTALLER_UPDATE_SWITCH must be defined by the build"
#endif
constinit const std::string_view INSTALLER_UPDATE_SWITCH = KOLVARO_INSTALLER_UPDATE_SWITCH;

void launch_installer(const std::filesystem::path& path) {
    std::error_code error;
    // With the error_code overload, a path that cannot be queried gives false and so the same
    // message as a missing file.
    const bool regular = std::filesystem::is_regular_file(path, error);
    if (!regular || !has_exe_suffix(path)) {
        throw UpdateError("Die heruntergeladene Installationsdatei wurde nicht gefunden.");
    }
    try {
        detail::start_process(path, INSTALLER_UPDATE_SWITCH);
    } catch (const std::exception& failure) {
        throw UpdateError(std::string("Das Installationsprogramm konnte nicht gestartet werden: ") + failure.what());
    }
}

}  // namespace kolvaro::updater
