#include "updater/updater.hpp"

// Both come from the build (see CMakeLists.txt), so that a release can point elsewhere without
// a change in the code.
#if !defined(KOLVARO_UPDATE_MANIFEST_URL) || !defined(KOLVARO_UPDATE_HOSTS)
#error "KOLVARO_UPDATE_MANIFEST_URL and KOLVARO_UPDATE_HOSTS must be defined by the build"
#endif

namespace kolvaro::updater {
namespace {

constexpr std::string_view HOSTS[] = {KOLVARO_UPDATE_HOSTS};

}  // namespace

constinit const std::string_view DEFAULT_MANIFEST_URL = KOLVARO_UPDATE_MANIFEST_URL;
constinit const std::span<const std::string_view> ALLOWED_UPDATE_HOSTS(HOSTS);

const UpdateSettings& built_in_settings() {
    static const UpdateSettings settings = [] {
        UpdateSettings built;
        built.manifest_url = std::string(DEFAULT_MANIFEST_URL);
        built.allowed_hosts.assign(ALLOWED_UPDATE_HOSTS.begin(), ALLOWED_UPDATE_HOSTS.end());
        return built;
    }();
    return settings;
}

}  // namespace kolvaro::updater
