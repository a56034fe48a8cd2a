// Every text key the program looks up must read as Dutch in the Dutch interface: a key missing
// from nl.json shows its English fallback there, and so does a Dutch entry copied from English.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#ifndef QUIBEX_SOURCE_DIR_FOR_TESTS
#define QUIBEX_SOURCE_DIR_FOR_TESTS ""
#endif

namespace quibex {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

nlohmann::json locale(const std::string& language) {
    return nlohmann::json::parse(read_text(fs::path(QUIBEX_SOURCE_DIR_FOR_TESTS) / "resources" /
                                           "locales" / (language + ".json")));
}

// key -> the first source file that looks it up
std::map<std::string, std::string> keys_looked_up() {
    // translate("key", ...), translate_("key", ...), text("key", ...), and the keyed notices:
    // answer("title", "message"...), notify("title", "message"...) of the window children and
    // show_notification("title", "message", true ...).
    static const std::regex lookup(
        R"re((?:translate_?|text)\(\s*"([a-z][a-z0-9_]*)"\s*,)re"
        R"re(|(?:answer|notify)\(\s*"([a-z][a-z0-9_]*)"\s*,\s*"([a-z][a-z0-9_]*)")re"
        R"re(|show_notification\(\s*"([a-z][a-z0-9_]*)"\s*,\s*"([a-z][a-z0-9_]*)"\s*,\s*true)re");
    std::map<std::string, std::string> keys;
    for (const char* folder : {"app", "pipeline", "ui", "gui", "auth", "update", "notifications"}) {
        const fs::path root = fs::path(QUIBEX_SOURCE_DIR_FOR_TESTS) / "src" / folder;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".cpp")
                continue;
            const std::string text = read_text(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), lookup), end; it != end; ++it) {
                for (std::size_t group = 1; group < it->size(); ++group) {
                    if ((*it)[group].matched)
                        keys.emplace((*it)[group].str(), entry.path().filename().string());
                }
            }
        }
    }
    return keys;
}

TEST(LocaleCoverage, EveryKeyTheProgramLooksUpReadsAsDutch) {
    const nlohmann::json en = locale("en");
    const nlohmann::json nl = locale("nl");
    // Words that are the same in both languages.
    const std::set<std::string> same_in_dutch{
        "ftps_location", "backup_location", "upload_complete_title",  "update_started_title",
        "tray_base",     "no_update",       "update_available_title", "later"};
    // Texts the sign-in page's strings carry without a locale entry of their own.
    const std::set<std::string> computed{"brand", "lang"};
    const auto keys = keys_looked_up();
    ASSERT_GT(keys.size(), 50u) << "the source scan found too little to mean anything";
    for (const auto& [key, file] : keys) {
        // Keys of the sign-in page come with the "authui_" prefix added in code.
        const std::string name =
            en.contains(key) || !en.contains("authui_" + key) ? key : "authui_" + key;
        SCOPED_TRACE(name + " (looked up in " + file + ")");
        if (computed.count(name))
            continue;
        EXPECT_TRUE(en.contains(name)) << "no English text";
        if (!nl.contains(name)) {
            ADD_FAILURE() << "no Dutch text: the English fallback would show";
            continue;
        }
        if (!en.contains(name))
            continue;
        if (!same_in_dutch.count(name)) {
            EXPECT_NE(nl[name], en[name]) << "the Dutch text is the English one";
        }
    }
}

}  // namespace
}  // namespace quibex
