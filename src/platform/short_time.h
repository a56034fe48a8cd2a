#pragma once

#include <chrono>
#include <string>

namespace quibex {

// A time of day for the tray's hover text in the user's clock style (24-hour "14:05" or
// 12-hour "2:05 PM"), never with a date.
std::string format_short_time(std::chrono::system_clock::time_point when);

}  // namespace quibex
