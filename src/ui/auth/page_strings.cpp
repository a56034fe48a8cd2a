/*
 * Gathers the page's texts into one JSON object by filtering the localizer's translations on a key
 * prefix. Without a localizer the object still holds "brand" and "lang", from the built-in name
 * and "en".
 */
#include "ui/auth/page_strings.h"

#include "common/constants.h"
#include "common/strings.h"
#include "config/config_store.h"
#include "config/store_texts.h"

namespace quibex {

nlohmann::ordered_json page_strings(const ConfigStore& config) {
    static const std::string prefix = "authui_";
    nlohmann::ordered_json strings = nlohmann::ordered_json::object();
    const auto localizer = open_texts(config);
    if (localizer) {
        for (const auto& [key, text] : localizer->translations()) {
            if (starts_with(key, prefix))
                strings[key.substr(prefix.size())] = text;
        }
    }
    // Assigned after the loop, so that "authui_brand" or "authui_lang" entries are overwritten.
    strings["brand"] = localizer ? localizer->translate("tray_base", std::string(APP_NAME))
                                 : std::string(APP_NAME);
    strings["lang"] = localizer ? localizer->get_current_language() : "en";
    return strings;
}

}  // namespace quibex
