#pragma once
// The updater's HTTPS client, the only code that sees libcurl. GET only; the certificate and the
// host name are always verified, https is the only protocol, no content coding is asked for.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "updater/updater.hpp"

namespace kolvaro::updater::detail {

// A failure of the transport or an unwanted HTTP status; the message is German and short, meant
// to follow a colon in the caller's message.
class HttpsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A URL as the client itself reads it, so that a policy checks exactly what will be contacted.
struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // as written
    bool has_user_info = false;
};

// Empty when the text is not a URL the client would accept.
std::optional<UrlParts> parse_url(std::string_view url);

struct HttpsRequest {
    std::string url;
    std::filesystem::path ca_bundle;  // empty: the system's store
    // Bounds connecting and every wait for data (headers or the next piece of the body).
    std::chrono::milliseconds timeout{};
    // Called with the absolute target of every redirect before it is contacted; it refuses by
    // throwing, and that exception leaves the constructor unchanged.
    std::function<void(const std::string&)> check_redirect;
};

// One GET, redirects followed by hand (at most MAX_REDIRECTS). Construction returns once the
// final response's headers are in and its status is 2xx; the body is then pulled with read().
// Destroying the object mid-body drops the connection.
class HttpsResponse final : public ResponseBody {
public:
    static constexpr int MAX_REDIRECTS = 10;

    // Throws HttpsError, or whatever check_redirect throws.
    explicit HttpsResponse(HttpsRequest request);
    ~HttpsResponse() override;
    HttpsResponse(const HttpsResponse&) = delete;
    HttpsResponse& operator=(const HttpsResponse&) = delete;

    // The URL of the final response, after all redirects.
    const std::string& final_url() const;
    // The header's value (several of the same name joined by ", "); empty when absent.
    std::optional<std::string> header(std::string_view name) const;

    // At most buffer.size() bytes, never more than READ_SIZE; 0 at the end. Throws HttpsError.
    std::size_t read(std::span<char> buffer) override;

private:
    struct Transfer;
    std::unique_ptr<Transfer> transfer_;
    HttpsRequest request_;
    std::string final_url_;
};

}  // namespace kolvaro::updater::detail
