/*
 * Gives the dev server tests reproducible file content and the means to compare it: generated
 * bytes, a digest, and a listing of what lies on disk.
 */
#include "test_data.h"

#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace quibex::test {

std::string binary_content(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string data(size, '\0');
    // Each byte is its index plus a draw from 0 to 6, wrapped at 256: index 254 with a draw of 5
    // gives 3.
    for (std::size_t i = 0; i < size; ++i) {
        // Every value appears in each run of 256 bytes, in a seed-dependent order.
        data[i] = static_cast<char>((i + random() % 7) % 256);
    }
    return data;
}

std::string sha256_hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("EVP_Digest failed");
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    // High half first, so 0xa3 becomes "a3" and the 32 digest bytes give 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 0x0f]);
    }
    return hex;
}

std::vector<std::string> files_under(const std::filesystem::path& dir) {
    std::vector<std::string> files;
    // A folder that was never created counts as empty; the iterator below would throw on it.
    if (!std::filesystem::exists(dir))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().lexically_relative(dir).generic_string());
        }
    }
    // Directory iteration has no specified order, and callers compare whole lists.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace quibex::test
