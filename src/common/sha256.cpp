/*
 * Computes the SHA-256 of a string or a file, feeding files in pieces of 64 KiB so that memory use
 * does not grow with their size.
 */
#include "common/sha256.h"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace quibex {

std::string sha256_hex(std::string_view data) {
    Sha256 hash;
    hash.update(data);
    return hash.hex_digest();
}

std::string sha256_file_hex(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    Sha256 hash;
    std::vector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually falls short and sets failbit, yet its bytes count: a file of 100
        // KiB arrives as 64 and then 36 KiB.
        if (in.gcount() > 0)
            hash.update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end of the file also stops the loop, so only bad() tells a read error apart.
    if (in.bad())
        throw std::runtime_error("cannot read " + path.string());
    return hash.hex_digest();
}

}  // namespace quibex
