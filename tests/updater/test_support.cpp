/*
 * Gives the updater tests real TLS endpoints without any outside service. The openssl command,
 * started through run, creates two authorities and three server certificates once per process, and
 * HttpsServer starts a Python server with one of them. Two pipes link test and server: the
 * server's first output line carries its port, and its stdin stays open until the destructor.
 * After that they communicate through files in the server's temporary folder: routes.json and body
 * files go in, log.txt comes out. test_settings ties a running server and the trusted authority
 * together into settings for the updater.
 */
#include "test_support.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kolvaro::updater::test {
namespace fs = std::filesystem;

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        static constexpr char DIGITS[] = "0123456789abcdef";
        // High half first, so the byte 0xAF becomes "af"; the 32 bytes of SHA-256 give 64
        // characters.
        hex += DIGITS[digest[i] >> 4];
        hex += DIGITS[digest[i] & 0x0F];
    }
    return hex;
}

namespace {

// Starts command[0], searched in PATH when it has no slash, with this process's environment. The
// command must not be empty. The caller has to pass the returned pid to wait_for, or the ended
// child stays a zombie.
pid_t spawn(const std::vector<std::string>& command, posix_spawn_file_actions_t* actions) {
    // argv needs writable, null-terminated strings. The pointers lead into these copies, so the
    // vector must neither change nor go away before posix_spawnp returns.
    std::vector<std::string> copies(command);
    std::vector<char*> argv;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + command.front());
    }
    return pid;
}

// Reaps the child. An exit status of 3 comes back as 3, while death by a signal or a failed wait
// gives -1, so callers can treat every nonzero value as failure.
int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal handled during the wait interrupts it without the child having ended, so only
        // other errors give up.
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// openssl's own configuration would add extensions of its choice; these files say all.
constexpr std::string_view CA_CONFIG = R"([req]
distinguished_name = dn
prompt = no
x509_extensions = ca
[ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
)";

constexpr std::string_view LEAF_CONFIG = R"([req]
distinguished_name = dn
prompt = no
[dn]
CN = Kolvaro Test Server
)";

void make_ca(const fs::path& dir, const std::string& name) {
    const fs::path config = dir / "ca.cnf";
    // Distinct names, so that no authority is ever taken for the other.
    write_file(config, std::string(CA_CONFIG) + "[dn]\nCN = Kolvaro Test " + name + "\n");
    // With -x509 the request is signed by its own new key at once, giving name.key and name.pem.
    // -nodes leaves the key unencrypted; otherwise openssl would ask for a passphrase.
    const int status = run({KOLVARO_TEST_OPENSSL, "req", "-x509", "-config", config.string(), "-newkey", "ec",
                            "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "3", "-keyout",
                            (dir / (name + ".key")).string(), "-out", (dir / (name + ".pem")).string()});
    if (status != 0) {
        throw std::runtime_error("openssl could not make the test authority");
    }
}

// Creates a key with a signing request, then has the authority ca sign it, so make_ca must have
// run for that name in the same folder. For "good" this leaves good.ext, good.key, good.csr and
// good.pem.
void make_leaf(const fs::path& dir, const std::string& ca, const std::string& name, const std::string& alt_names,
               int serial) {
    const fs::path config = dir / "leaf.cnf";
    const fs::path extensions = dir / (name + ".ext");
    write_file(config, LEAF_CONFIG);
    write_file(extensions,
               "[leaf]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
               "extendedKeyUsage = serverAuth\nauthorityKeyIdentifier = keyid\n"
               "subjectAltName = " +
                   alt_names + "\n");
    const std::string key = (dir / (name + ".key")).string();
    const std::string request = (dir / (name + ".csr")).string();
    int status = run({KOLVARO_TEST_OPENSSL, "req", "-new", "-config", config.string(), "-newkey", "ec", "-pkeyopt",
                      "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", request});
    // Signing needs the request file, so a failure in the first step skips it and falls through to
    // the common error below.
    if (status == 0) {
        status =
            run({KOLVARO_TEST_OPENSSL, "x509", "-req", "-in", request, "-CA", (dir / (ca + ".pem")).string(), "-CAkey",
                 (dir / (ca + ".key")).string(), "-set_serial", std::to_string(serial), "-days", "3", "-extfile",
                 extensions.string(), "-extensions", "leaf", "-out", (dir / (name + ".pem")).string()});
    }
    if (status != 0) {
        throw std::runtime_error("openssl could not make the certificate " + name);
    }
}

}  // namespace

int run(const std::vector<std::string>& command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // openssl's progress output is of no interest.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const pid_t pid = spawn(command, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return wait_for(pid);
}

const Certificates& Certificates::get() {
    // Declared before the certificates, so the folder exists when they are made. Both are function
    // statics: the first call does the work, and if openssl fails, the exception leaves
    // certificates uninitialised and the next call tries again.
    static TempDir dir;
    static const Certificates certificates = [] {
        const fs::path& d = dir.path();
        make_ca(d, "trusted-ca");
        make_ca(d, "untrusted-ca");
        // The serial numbers differ because issuer and serial together identify a certificate, and
        // two of these share an issuer.
        make_leaf(d, "trusted-ca", "good", "DNS:localhost,IP:127.0.0.1", 1);
        make_leaf(d, "trusted-ca", "other-name", "DNS:elsewhere.invalid", 2);
        make_leaf(d, "untrusted-ca", "untrusted", "DNS:localhost,IP:127.0.0.1", 3);
        Certificates made;
        made.trusted_ca = d / "trusted-ca.pem";
        made.good_cert = d / "good.pem";
        made.good_key = d / "good.key";
        made.other_name_cert = d / "other-name.pem";
        made.other_name_key = d / "other-name.key";
        made.untrusted_cert = d / "untrusted.pem";
        made.untrusted_key = d / "untrusted.key";
        return made;
    }();
    return certificates;
}

// Returns only once the server has reported its port, so a test can send requests straight away.
// The empty route table is written first, so the file is there from the server's start.
HttpsServer::HttpsServer(const fs::path& cert, const fs::path& key) {
    write_file(dir_.path() / "routes.json", "{}");
    int to_server[2];
    int from_server[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies made by adddup2 stay
    // open as its stdin and stdout. Otherwise the child would hold the write end of its own stdin
    // and could never see end of file there.
    if (::pipe2(to_server, O_CLOEXEC) != 0 || ::pipe2(from_server, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], STDOUT_FILENO);
    pid_ = spawn({KOLVARO_TEST_PYTHON, KOLVARO_TEST_SERVER_SCRIPT, "--cert", cert.string(), "--key", key.string(),
                  "--routes", (dir_.path() / "routes.json").string(), "--log", (dir_.path() / "log.txt").string()},
                 &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_server[0]);
    ::close(from_server[1]);
    stdin_fd_ = to_server[1];

    std::string line;
    char c = 0;
    // Reads up to the first newline, so "43127\n" gives port 43127. If the child exits silently,
    // the read reports end of file, because our copy of the write end is already closed; the empty
    // line then becomes 0 and the constructor throws.
    while (::read(from_server[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    ::close(from_server[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
        throw std::runtime_error("the test server did not start");
    }
}

HttpsServer::~HttpsServer() {
    ::close(stdin_fd_);
    ::kill(pid_, SIGTERM);
    // The child is gone before the members are destroyed, so dir_ is not removed under a running
    // server.
    wait_for(pid_);
}

std::string HttpsServer::url(std::string_view path, std::string_view host) const {
    return "https://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
}

void HttpsServer::route(const std::string& path, const nlohmann::json& response) {
    // routes_ holds every route set so far, because the file is rewritten as a whole; a second
    // call for the same path replaces the first.
    routes_[path] = response;
    // Whole or not at all: the server reads the file at every request.
    const fs::path next = dir_.path() / "routes.json.next";
    write_file(next, routes_.dump());
    fs::rename(next, dir_.path() / "routes.json");
}

void HttpsServer::serve(const std::string& path, std::string_view body, nlohmann::json response) {
    // Each call gets a new file (body-1, body-2, ...), so serving a path again leaves earlier
    // bodies untouched. The body is written before the route that names it becomes visible.
    const fs::path file = dir_.path() / ("body-" + std::to_string(++files_));
    write_file(file, body);
    response["body_file"] = file.string();
    route(path, response);
}

// Reads the whole log afresh on each call; a last line without a newline is included, even if the
// server is still writing it.
std::vector<std::string> HttpsServer::log() const {
    std::vector<std::string> lines;
    std::istringstream text(read_file(dir_.path() / "log.txt"));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool HttpsServer::wait_for_log(std::string_view prefix) const {
    // Sleeps for about 30 seconds in total at most. Every round searches from the start of the
    // log, so a matching line from an earlier request counts at once.
    for (int attempt = 0; attempt < 600; ++attempt) {
        for (const std::string& line : log()) {
            if (line.starts_with(prefix)) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

UpdateSettings test_settings(const HttpsServer& server, const fs::path& folder) {
    UpdateSettings settings;
    // url defaults to "localhost", which matches the only allowed host below.
    settings.manifest_url = server.url("/update.json");
    settings.allowed_hosts = {"localhost"};
    settings.ca_bundle = Certificates::get().trusted_ca;
    settings.manifest_timeout = std::chrono::seconds(30);
    settings.download_timeout = std::chrono::seconds(30);
    settings.download_dir = folder;
    return settings;
}

}  // namespace kolvaro::updater::test
