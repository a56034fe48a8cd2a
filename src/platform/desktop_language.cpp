/*
 * Reduces a locale name, the locale variables or a Windows LANGID to a short language code, with
 * an empty string for no answer. The environment lookup passes both the locale and the LANGUAGE
 * entry through the same locale parser, and its variables come from a caller-supplied function.
 */
#include "platform/desktop_language.h"

#include <array>
#include <utility>

#include "common/strings.h"

namespace quibex {

std::string language_of_locale(std::string_view locale) {
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@-"));
    if (language.empty() || language == "C" || language == "POSIX")
        return "";
    return to_lower(std::string(language));
}

std::string language_of_environment(
    const std::function<std::optional<std::string>(const char* name)>& getenv) {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable set to an empty string counts as unset, so the search goes on.
        if (auto value = getenv(name); value && !value->empty()) {
            locale = *value;
            break;
        }
    }
    const std::string language = language_of_locale(locale);
    // gettext ignores LANGUAGE under the C locale: the user asked for no translation.
    if (!language.empty())
        if (auto list = getenv("LANGUAGE"); list && !list->empty()) {
            // "de:en" gives "de"; an empty or "C" first entry falls back to the locale's language.
            const std::string first = language_of_locale(list->substr(0, list->find(':')));
            if (!first.empty())
                return first;
        }
    return language;
}

std::string language_of_langid(std::uint16_t langid) {
    // PRIMARYLANGID is the low ten bits of a LANGID.
    constexpr std::array<std::pair<std::uint16_t, const char*>, 6> PRIMARY_LANGUAGES{{
        {0x07, "de"},
        {0x09, "en"},
        {0x0a, "es"},
        {0x0c, "fr"},
        {0x10, "it"},
        {0x13, "nl"},
    }};
    // 0x0413 and 0x0813 both mask to 0x13, so both give "nl".
    const auto primary = static_cast<std::uint16_t>(langid & 0x3ff);
    for (const auto& [id, code] : PRIMARY_LANGUAGES)
        if (id == primary)
            return code;
    return "";
}

}  // namespace quibex
