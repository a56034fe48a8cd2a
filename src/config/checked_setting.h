#pragma once

#include <string>

#include "config/config_keys.h"

namespace quibex {

class ConfigStore;

// A whole-number setting within [min, max]. A value that is no whole number (or none that fits)
// gives `fallback`, one out of range is clamped; either way a warning names the key, the value
// found and the value used, since a silently replaced setting looks like a bug.
int checked_int_setting(const ConfigStore& config, ConfigKey key, int fallback, int min, int max);

}  // namespace quibex
