#include "app/update/update_client.hpp"

#include <utility>

namespace kolvaro::app {
namespace {

class UpdaterClient final : public UpdateClient {
public:
    explicit UpdaterClient(updater::UpdateSettings settings) : settings_(std::move(settings)) {}

    updater::UpdateInfo fetch_update_info() override { return updater::fetch_update_info(settings_); }
    std::filesystem::path download_installer(const updater::UpdateInfo& update) override {
        return updater::download_installer(update, settings_);
    }
    void launch_installer(const std::filesystem::path& installer) override { updater::launch_installer(installer); }

private:
    const updater::UpdateSettings settings_;  // never changed, so the threads share it freely
};

}  // namespace

std::shared_ptr<UpdateClient> make_update_client(updater::UpdateSettings settings) {
    return std::make_shared<UpdaterClient>(std::move(settings));
}

}  // namespace kolvaro::app
