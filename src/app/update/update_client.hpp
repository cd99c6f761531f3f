#pragma once
// What the window's update flow asks of the network side, behind a seam so that tests script
// the answers. The default goes through the updater to the maker's server.

#include <filesystem>
#include <memory>

#include "updater/updater.hpp"

namespace kolvaro::app {

// Shared with the worker threads, which may still use it after the window has gone.
class UpdateClient {
public:
    virtual ~UpdateClient() = default;
    // Worker thread. Throws updater::UpdateError.
    virtual updater::UpdateInfo fetch_update_info() = 0;
    // Worker thread. The verified installer; throws updater::UpdateError.
    virtual std::filesystem::path download_installer(const updater::UpdateInfo& update) = 0;
    // UI thread. Starts the installer without waiting for it; throws updater::UpdateError.
    virtual void launch_installer(const std::filesystem::path& installer) = 0;
};

// The updater with the given settings; safe to call from several threads at once. Defined in
// kolvaro_app_update_client, the one part of the window that reaches the network.
std::shared_ptr<UpdateClient> make_update_client(updater::UpdateSettings settings = updater::built_in_settings());

// The program's own client: make_update_client() in a build with the updater (KOLVARO_UPDATER),
// none elsewhere, where the system's package manager updates the program and the window neither
// offers a check nor looks on its own.
std::shared_ptr<UpdateClient> default_update_client();

}  // namespace kolvaro::app
