#pragma once

#include <string>
#include <vector>

namespace quibex {

struct ConfigDefault {
    std::string section;
    std::string key;
    std::string value;
};

// Every key validation fills when it is missing or empty, in section and table order.
const std::vector<ConfigDefault>& config_defaults();
// The sections of the defaults table, in validation order.
const std::vector<std::string>& default_sections();
// The [SETTINGS] keys that a save writes to user.ini, in this order.
const std::vector<std::string>& saved_settings_keys();

}  // namespace quibex
