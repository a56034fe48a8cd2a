#pragma once

#include <spdlog/spdlog.h>

#include <string>
#include <utility>

namespace quibex::log {

// The process-wide logger. Until init_logging attaches a file it writes warnings and errors to
// standard error as bare messages and drops lower levels.
spdlog::logger& logger();

template <typename... Args>
void debug(fmt::format_string<Args...> format, Args&&... args) {
    logger().debug(format, std::forward<Args>(args)...);
}
template <typename... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
    logger().info(format, std::forward<Args>(args)...);
}
template <typename... Args>
void warning(fmt::format_string<Args...> format, Args&&... args) {
    logger().warn(format, std::forward<Args>(args)...);
}
template <typename... Args>
void error(fmt::format_string<Args...> format, Args&&... args) {
    logger().error(format, std::forward<Args>(args)...);
}

// The line layout of every log destination: "2026-01-02 13:04:05,123 - WARNING - message".
std::unique_ptr<spdlog::formatter> make_line_formatter();

}  // namespace quibex::log
