#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quibex {

// "retry<N>[_<stamp>]__<name>": the prefix that counts failed upload attempts.
std::string insert_retry_marker(const std::string& filename, std::optional<int> n = std::nullopt,
                                const std::string& timestamp = "");
// Like insert_retry_marker, with the name shortened (stably, extension kept) where the marked
// name would be too long for a file system.
std::string insert_fitting_retry_marker(const std::string& filename, int n,
                                        const std::string& timestamp = "");
// The name without a marker at its very start (recognised in any case); others unchanged.
std::string clean_retry_marker(const std::string& filename);
// N of a marker at the start of the name, or 0.
int retry_attempt(const std::string& filename);

// "<part before the first dot>_HH-MM-SS_ffffff" in local time; a very long part is cut.
std::string make_perfile_folder_name(
    const std::string& filename,
    std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
// Local "HH-MM-SS_ffffff".
std::string time_with_micros(std::chrono::system_clock::time_point when);
// Local "YYYY-MM-DD HH:MM:SS.ffffff".
std::string datetime_with_micros(std::chrono::system_clock::time_point when);

}  // namespace quibex
