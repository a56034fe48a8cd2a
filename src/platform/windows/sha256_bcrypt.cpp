/*
 * Computes SHA-256 through the system's BCrypt provider. The constructor opens the algorithm and a
 * hash object, update feeds that object in as many calls as needed, and hex_digest closes the
 * calculation.
 */
#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>
#include <vector>

#include "common/sha256.h"

namespace quibex {

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) != 0) {
        throw std::runtime_error("SHA-256 unavailable");
    }
}

Sha256::~Sha256() {
    // The hash goes before the algorithm provider it was created from.
    if (state_->hash != nullptr)
        BCryptDestroyHash(state_->hash);
    if (state_->algorithm != nullptr)
        BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha256::update(const void* data, std::size_t size) {
    // BCryptHashData takes at most ULONG bytes per call.
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        ULONG chunk = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
        BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), chunk, 0);
        bytes += chunk;
        size -= chunk;
    }
}

// Finishing uses up the hash object, so this is called once and after the last update. Each byte
// gives two lowercase digits, high half first: 0x3A becomes "3a".
std::string Sha256::hex_digest() {
    unsigned char digest[32];
    BCryptFinishHash(state_->hash, digest, sizeof digest, 0);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : digest) {
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    return out;
}

}  // namespace quibex
