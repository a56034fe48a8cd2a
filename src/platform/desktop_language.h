#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quibex {

// The language part of a POSIX locale name, lower case: "nl" for "nl_NL.UTF-8" or
// "nl_BE@euro"; "" for "C", "POSIX" and an empty name, which name no language.
std::string language_of_locale(std::string_view locale);

// The desktop's language from the locale variables as gettext reads them: the first of LC_ALL,
// LC_MESSAGES and LANG that is set decides the locale; unless that locale is "C" or "POSIX",
// the first entry of LANGUAGE (a list such as "nl:en") comes before it. "" when none names a
// language.
std::string language_of_environment(
    const std::function<std::optional<std::string>(const char* name)>& getenv);

// The language of a Windows LANGID (GetUserDefaultUILanguage): its primary language, as a code
// of ours ("nl", "en"); "" for a language the program has no name for.
std::string language_of_langid(std::uint16_t langid);

}  // namespace quibex
