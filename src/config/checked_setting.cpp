/*
 * Turns a stored setting into an int the caller can use at once, even when the entry is missing,
 * unreadable or out of range.
 */
#include "config/checked_setting.h"

#include <algorithm>

#include "config/config_store.h"
#include "logging/log.h"

namespace quibex {

int checked_int_setting(const ConfigStore& config, ConfigKey key, int fallback, int min, int max) {
    const std::optional<std::string> raw = config.get(key);
    // Missing or empty means unset rather than wrong, so no warning is logged.
    if (!raw || raw->empty())
        return fallback;
    long long value = 0;
    try {
        value = config.get_int(key);
    } catch (const std::exception&) {
        log::warning("Setting {} = {} is not a whole number; using {}", key.name, *raw, fallback);
        return fallback;
    }
    // With a range of 1..60, 0 becomes 1 and 90 becomes 60; the fallback itself is not clamped.
    const long long used = std::clamp<long long>(value, min, max);
    if (used != value) {
        log::warning("Setting {} = {} is outside {}..{}; using {}", key.name, *raw, min, max, used);
    }
    return static_cast<int>(used);
}

}  // namespace quibex
