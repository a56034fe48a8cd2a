/*
 * Checks how a two-letter interface language is picked from locale variables and from a Windows
 * language identifier. The environment is passed in as a lookup function, so each row brings its
 * own variables and the real ones of the test process play no part.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/desktop_language.h"

namespace quibex {
namespace {

TEST(DesktopLanguage, ReadsTheLocaleVariablesInGettextsOrder) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        Env env;
        const char* language;
    };
    // LC_ALL goes before LC_MESSAGES, and that before LANG. LANGUAGE can then override the winner:
    // with LANG=en_US.UTF-8 and LANGUAGE=nl:en the first list entry gives "nl". Territory,
    // encoding and modifier are dropped, and letter case does not matter.
    const Case cases[] = {
        {{{"LANG", "nl_NL.UTF-8"}}, "nl"},
        {{{"LANG", "nl_BE@euro"}}, "nl"},
        {{{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "nl_NL.UTF-8"}}, "nl"},
        {{{"LC_MESSAGES", "nl_NL.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, "en"},
        {{{"LC_ALL", ""}, {"LANG", "nl_NL"}}, "nl"},  // an empty variable counts as unset
        {{{"LANG", "C.UTF-8"}}, ""},
        {{{"LANG", "POSIX"}}, ""},
        {{}, ""},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "nl:en"}}, "nl"},
        {{{"LANG", "C"}, {"LANGUAGE", "nl:en"}}, ""},  // the C locale shuts LANGUAGE off
        {{{"LANG", "NL_nl"}}, "nl"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& [name, value] : c.env)
            shown += name + "=" + value + " ";
        // A name that is not in the map gives no value at all, which is different from the row
        // where LC_ALL is present but empty.
        const auto getenv = [&](const char* name) -> std::optional<std::string> {
            const auto found = c.env.find(name);
            return found == c.env.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(language_of_environment(getenv), c.language) << shown;
    }
}

TEST(DesktopLanguage, TakesThePrimaryLanguageOfAWindowsLangid) {
    // The low ten bits hold the primary language and the rest the regional variant: 0x0413 and
    // 0x0813 both leave 0x13, so both give "nl".
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0x0413, "nl"},                // Dutch (Netherlands)
        {0x0813, "nl"},                // Dutch (Belgium)
        {0x0409, "en"},                // English (United States)
        {0x0809, "en"}, {0x0411, ""},  // Japanese: no name of ours
        {0x0000, ""},
    };
    for (const auto& [langid, language] : cases)
        EXPECT_EQ(language_of_langid(langid), language) << std::hex << langid;
}

}  // namespace
}  // namespace quibex
