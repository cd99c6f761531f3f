/*
 * Feeds data to an OpenSSL digest and renders the result as hexadecimal text. The constructor
 * starts the digest, update may follow any number of times, and hex_digest finalises the context,
 * which then takes no more data. An OpenSSL call that does not report 1 ends in
 * std::runtime_error.
 */
#include "updater/sha256.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace kolvaro::updater::detail {

struct Sha256::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(digest); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    // A throw here still frees the context, because context_ is already a complete member.
    if (context_->digest == nullptr || EVP_DigestInit_ex(context_->digest, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("Die SHA-256-Berechnung ließ sich nicht starten.");
    }
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view piece) {
    if (EVP_DigestUpdate(context_->digest, piece.data(), piece.size()) != 1) {
        throw std::runtime_error("Die SHA-256-Berechnung ist fehlgeschlagen.");
    }
}

std::string Sha256::hex_digest() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->digest, value, &length) != 1) {
        throw std::runtime_error("Die SHA-256-Berechnung ist fehlgeschlagen.");
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xA3 gives "a3".
        hex += DIGITS[value[i] >> 4];
        hex += DIGITS[value[i] & 0x0F];
    }
    return hex;
}

}  // namespace kolvaro::updater::detail
