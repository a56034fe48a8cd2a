/*
 * Guards a time stamp and a text with one mutex, handing out copies so that callers hold no
 * reference into the locked state.
 */
#include "profile_settings.h"

namespace quibex::devserver {

nlohmann::json ProfileSettings::timestamp() const {
    std::lock_guard lock(mutex_);
    return timestamp_;
}

std::string ProfileSettings::content() const {
    std::lock_guard lock(mutex_);
    return content_;
}

void ProfileSettings::set(std::optional<nlohmann::json> timestamp,
                          std::optional<std::string> content) {
    std::lock_guard lock(mutex_);
    // An absent value keeps the current one.
    if (timestamp)
        timestamp_ = std::move(*timestamp);
    if (content)
        content_ = std::move(*content);
}

}  // namespace quibex::devserver
