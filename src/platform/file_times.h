#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace quibex {

// When the file system says the file was created; nothing where it does not record it.
std::optional<std::chrono::system_clock::time_point> file_creation_time(
    const std::filesystem::path& path);

}  // namespace quibex
