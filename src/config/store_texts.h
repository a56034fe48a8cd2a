#pragma once

#include <memory>

#include "localization/localization_manager.h"

namespace quibex {

class ConfigStore;

// The texts in the language the configuration names ("language"; English for a language
// without a locale file), from the locale files of the store's installation.
std::shared_ptr<LocalizationManager> open_texts(const ConfigStore& config);

}  // namespace quibex
