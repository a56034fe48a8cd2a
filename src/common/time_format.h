#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quibex {

// strftime-style formatting in local time or UTC.
std::string format_local(std::chrono::system_clock::time_point when, const std::string& format);
std::string format_utc(std::chrono::system_clock::time_point when, const std::string& format);
// Parses local time with a strptime-style format; the whole text must match.
std::optional<std::chrono::system_clock::time_point> parse_local(const std::string& text,
                                                                 const std::string& format);

}  // namespace quibex
