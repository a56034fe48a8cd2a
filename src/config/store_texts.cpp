/*
 * Builds a new LocalizationManager on each call, from the configured language, requested with "en"
 * as fallback, and the store's locale search.
 */
#include "config/store_texts.h"

#include "config/config_store.h"
#include "logging/log.h"

namespace quibex {

std::shared_ptr<LocalizationManager> open_texts(const ConfigStore& config) {
    const std::string language = config.get(key::language, "en");
    auto texts = std::make_shared<LocalizationManager>(language, config.locale_search());
    log::debug("Texts opened for language: {}", language);
    return texts;
}

}  // namespace quibex
