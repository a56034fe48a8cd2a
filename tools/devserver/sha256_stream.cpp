/*
 * Wraps an OpenSSL digest context: the constructor starts it, update() feeds it any number of
 * times and finish() ends it, each throwing when OpenSSL reports failure.
 */
#include "sha256_stream.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "hex.h"

namespace quibex::devserver {

void Sha256Stream::Free::operator()(evp_md_ctx_st* ctx) const {
    EVP_MD_CTX_free(ctx);
}

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("cannot start a SHA-256 digest");
    }
}

Sha256Stream::~Sha256Stream() = default;
// Moving hands over the context and leaves the source with null, so it must not be fed or
// finished.
Sha256Stream::Sha256Stream(Sha256Stream&&) noexcept = default;
Sha256Stream& Sha256Stream::operator=(Sha256Stream&&) noexcept = default;

void Sha256Stream::update(const char* data, std::size_t size) {
    if (EVP_DigestUpdate(ctx_.get(), data, size) != 1) {
        throw std::runtime_error("SHA-256 update failed");
    }
}

std::string Sha256Stream::finish() {
    // Sized for OpenSSL's largest digest; SHA-256 sets length to 32, giving 64 hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), digest, &length) != 1) {
        throw std::runtime_error("SHA-256 finish failed");
    }
    return to_hex(digest, length);
}

}  // namespace quibex::devserver
