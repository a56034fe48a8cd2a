#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quibex {

// Creates the Qt application (on the calling thread, which becomes the GUI thread) when a
// display can be opened, then waits up to `wait` for a system tray, which may appear after us
// when the session starts. Empty when a tray icon can be shown; otherwise what is missing.
std::optional<std::string> check_tray_availability(
    std::chrono::milliseconds wait = std::chrono::seconds(8));

}  // namespace quibex
