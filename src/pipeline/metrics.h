#pragma once

#include <chrono>
#include <filesystem>

namespace quibex {

// Adds one cycle's counts to "System/metrics.json" below the base path, keeping other keys.
void update_metrics(const std::filesystem::path& base_path, int success, int failed, int staged,
                    std::chrono::system_clock::time_point now);

}  // namespace quibex
