#pragma once

#include <filesystem>

namespace quibex::platform {

// Throws the calling thread's last Windows error as a filesystem error about `path`.
[[noreturn]] void throw_last_error(const char* what, const std::filesystem::path& path);

}  // namespace quibex::platform
