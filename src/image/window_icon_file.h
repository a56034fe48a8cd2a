#pragma once

#include <filesystem>
#include <optional>

namespace quibex {

// The icon file of a window: `shipped_ico` when it exists; otherwise, when `png` exists, the
// picture written as "quibex_idle.ico" (16, 32, 48 and 64 px) into `temp_dir`. Nothing when
// neither works; never throws, since a window without its icon is still a working window.
std::optional<std::filesystem::path> window_icon_file(const std::filesystem::path& png,
                                                      const std::filesystem::path& shipped_ico,
                                                      const std::filesystem::path& temp_dir);

}  // namespace quibex
