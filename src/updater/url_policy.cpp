#include <algorithm>

#include "updater/https_client.hpp"
#include "updater/text.hpp"
#include "updater/updater.hpp"

namespace kolvaro::updater {
namespace {

bool is_allowed_host(std::string_view host, const UpdateSettings& settings) {
    const std::string wanted = detail::ascii_lower(host);
    return std::any_of(settings.allowed_hosts.begin(), settings.allowed_hosts.end(),
                       [&](const std::string& allowed) { return detail::ascii_lower(allowed) == wanted; });
}

// The checks on the text as written; the parser's view is compared with it afterwards, so that
// a lenient parser cannot make the policy look at one host and the request go to another.
bool passes(std::string_view value, const UpdateSettings& settings) {
    if (std::any_of(value.begin(), value.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; })) {
        return false;
    }
    const std::size_t scheme_end = value.find("://");
    if (scheme_end == std::string_view::npos || detail::ascii_lower(value.substr(0, scheme_end)) != "https") {
        return false;
    }
    const std::string_view rest = value.substr(scheme_end + 3);
    const std::size_t authority_end = rest.find_first_of("/?#");
    if (authority_end == std::string_view::npos || rest[authority_end] != '/') {
        return false;  // no path, not even "/"
    }
    const std::string_view authority = rest.substr(0, authority_end);
    if (authority.find('@') != std::string_view::npos) {
        return false;  // user information, even an empty one
    }
    const std::string_view host = authority.substr(0, authority.rfind(':'));
    if (!is_allowed_host(host, settings)) {
        return false;
    }
    const std::optional<detail::UrlParts> parsed = detail::parse_url(value);
    return parsed && parsed->scheme == "https" && !parsed->has_user_info &&
           detail::ascii_lower(parsed->host) == detail::ascii_lower(host);
}

}  // namespace

std::string validate_update_url(std::string_view value, const UpdateSettings& settings) {
    if (!passes(value, settings)) {
        throw UpdateError("Die Update-Adresse ist nicht zulässig.");
    }
    return std::string(value);
}

}  // namespace kolvaro::updater
