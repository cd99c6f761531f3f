// The update manifest as a server (or anyone between) may send it, and the version and address
// rules it goes through. Nothing worse than UpdateError may come out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/updater.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace kolvaro::updater;
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    try {
        const UpdateInfo info = parse_update_info(data);
        is_newer_version(info.version, "1.0");
    } catch (const UpdateError&) {
    }
    // The same bytes as a version pair and as an address.
    const auto cut = data.find('\n');
    const std::string_view first = data.substr(0, cut);
    const std::string_view second = cut == std::string_view::npos ? std::string_view() : data.substr(cut + 1);
    try {
        version_tuple(first);
        is_newer_version(first, second);
    } catch (const UpdateError&) {
    }
    try {
        validate_update_url(first);
    } catch (const UpdateError&) {
    }
    return 0;
}
