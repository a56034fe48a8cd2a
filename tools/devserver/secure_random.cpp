/*
 * Draws bytes from OpenSSL and formats them as hex text or as a UUID; both go through one helper
 * that throws unless the generator reports success.
 */
#include "secure_random.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

#include "hex.h"

namespace quibex::devserver {

namespace {

std::vector<unsigned char> random_bytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        throw std::runtime_error("the random generator failed");
    }
    return bytes;
}

}  // namespace

std::string random_hex(std::size_t bytes) {
    auto data = random_bytes(bytes);
    return to_hex(data.data(), data.size());
}

std::string random_guid() {
    auto data = random_bytes(16);
    // The low four bits stay random: 0xab becomes 0x4b.
    data[6] = static_cast<unsigned char>((data[6] & 0x0f) | 0x40);  // version 4
    data[8] = static_cast<unsigned char>((data[8] & 0x3f) | 0x80);  // RFC 4122 variant
    const auto hex = to_hex(data.data(), data.size());
    // Cuts 32 digits into groups of 8-4-4-4-12; byte 6 starts at digit 12, so the third group
    // begins with "4".
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

}  // namespace quibex::devserver
