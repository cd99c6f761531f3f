#pragma once
// What the updater tests share: a certificate authority made with the openssl
// command for each test process, and the HTTPS server of https_server.py on a free port.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_files.hpp"
#include "updater/updater.hpp"

namespace kolvaro::updater::test {

// Temporary folders and file bytes as every suite has them (tests/support/test_files.hpp).
using kolvaro::test::TempDir;
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    kolvaro::test::write_bytes(path, bytes);
}
inline std::string read_file(const std::filesystem::path& path) {
    return kolvaro::test::read_bytes(path);
}
std::string sha256_hex(std::string_view bytes);

// Runs a program directly and returns its exit status (-1 when it did not end normally).
int run(const std::vector<std::string>& command);

// Two certificate authorities, one that the client trusts and one that it does not, and server
// certificates issued by them.
struct Certificates {
    std::filesystem::path trusted_ca;  // the client's bundle
    std::filesystem::path good_cert;   // trusted, for localhost and 127.0.0.1
    std::filesystem::path good_key;
    std::filesystem::path other_name_cert;  // trusted, but for another host name
    std::filesystem::path other_name_key;
    std::filesystem::path untrusted_cert;  // for localhost, from the other authority
    std::filesystem::path untrusted_key;

    // Made once per test process in a folder that lives as long as the process.
    static const Certificates& get();
};

// The test server on 127.0.0.1, started in the constructor and stopped in the destructor.
class HttpsServer {
public:
    HttpsServer(const std::filesystem::path& cert, const std::filesystem::path& key);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view path, std::string_view host = "localhost") const;

    // Serves the response (see https_server.py) at path from now on.
    void route(const std::string& path, const nlohmann::json& response);
    // A route that sends these bytes, by default with their Content-Length; the fields of
    // response are added to it.
    void serve(const std::string& path, std::string_view body, nlohmann::json response = nlohmann::json::object());

    std::vector<std::string> log() const;
    // Waits (boundedly) until a log line begins with the prefix; false when none came.
    bool wait_for_log(std::string_view prefix) const;

private:
    TempDir dir_;
    nlohmann::json routes_ = nlohmann::json::object();
    int files_ = 0;
    int pid_ = -1;
    int stdin_fd_ = -1;
    int port_ = 0;
};

// Settings that trust the test authority, allow only "localhost" and download into folder.
UpdateSettings test_settings(const HttpsServer& server, const std::filesystem::path& folder);

}  // namespace kolvaro::updater::test
