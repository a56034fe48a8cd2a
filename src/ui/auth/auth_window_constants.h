/*
 * Fixes the sizes, time limits and exit codes of the sign-in window; the durations are chrono
 * types, so each carries its own unit whatever its name ends in.
 */
#pragma once

#include <chrono>

namespace quibex::auth_window {

using namespace std::chrono_literals;

inline constexpr int CONTENT_WIDTH = 440;
inline constexpr int CONTENT_HEIGHT = 580;
// The classic model falls back on this when startWaiting brings no integer lifetime.
inline constexpr std::chrono::seconds LINK_LIFETIME_S = 120s;
inline constexpr std::chrono::seconds LOAD_TIMEOUT_S = 10s;
inline constexpr std::chrono::milliseconds POLL_INITIAL_S = 500ms;
inline constexpr std::chrono::seconds POLL_NORMAL_S = 5s;
inline constexpr std::chrono::seconds POLL_ERROR_S = 3s;
inline constexpr std::chrono::seconds POLL_RATE_LIMIT_S = 4s;
// Waits check every this often whether their attempt was abandoned.
inline constexpr std::chrono::milliseconds WAIT_SLICE = 200ms;
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_CANCELLED = 2;

}  // namespace quibex::auth_window
