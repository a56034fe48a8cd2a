#pragma once

#include <filesystem>

namespace quibex {

// Orders paths component by component the way the file system compares names (without
// regard to case on Windows).
bool path_less(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace quibex
