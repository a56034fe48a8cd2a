#pragma once

#include <string>
#include <vector>

#include "config/config_keys.h"

namespace quibex {

namespace key {
// Only the store names it: the token is kept in protected storage (TokenCustody), and user.ini
// holds an empty placeholder that earlier versions filled.
inline constexpr ConfigKey oauth_token{"AUTH", "oauth_token"};
}  // namespace key

struct ConfigDefault {
    ConfigKey key;
    std::string value;
};

// Every key validation fills when it is missing or empty, in section and table order.
const std::vector<ConfigDefault>& config_defaults();
// The sections of the defaults table, in validation order.
const std::vector<std::string>& default_sections();
// The [SETTINGS] keys that a save writes to user.ini, in this order.
const std::vector<ConfigKey>& saved_settings_keys();

}  // namespace quibex
