#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quibex::test {

// `size` bytes covering every byte value, different for each seed: catches text-mode and
// truncation faults that an ASCII test file would hide.
std::string binary_content(std::size_t size, unsigned seed);

// Lower-case hex SHA-256, computed independently of the server's own code.
std::string sha256_hex(const std::string& data);

// Regular files below `dir`, as paths relative to it with '/' separators, sorted.
std::vector<std::string> files_under(const std::filesystem::path& dir);

}  // namespace quibex::test
