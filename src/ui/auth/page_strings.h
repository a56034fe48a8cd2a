#pragma once

#include <nlohmann/json.hpp>

namespace quibex {

class ConfigStore;

// The texts of the sign-in page from the store's localizer: every "authui_" entry of the active
// locale without that prefix, then "brand" (the product name) and "lang" (the language code),
// which win over page entries of the same name.
nlohmann::ordered_json page_strings(const ConfigStore& config);

}  // namespace quibex
