#pragma once
// SHA-256 computed piece by piece; the only code that sees OpenSSL.

#include <memory>
#include <string>
#include <string_view>

namespace kolvaro::updater::detail {

class Sha256 {
public:
    Sha256();  // throws std::runtime_error when the digest cannot be set up
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view piece);
    // 64 lower-case hexadecimal digits; call once, after the last update.
    std::string hex_digest();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace kolvaro::updater::detail
