/*
 * Checks how LocalizationManager picks a language file and what it returns for texts it lacks,
 * then checks the shipped locale files. The fixture tests write small JSON files into a temporary
 * folder first and construct the manager afterwards, with a search that points into that folder.
 * The last test bypasses the manager: it parses the real en.json and nl.json from the source tree
 * and compares them with a fixed key list and with each other.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

#include "localization/localization_manager.h"
#include "temp_dir.h"

#ifndef QUIBEX_SOURCE_DIR_FOR_TESTS
#define QUIBEX_SOURCE_DIR_FOR_TESTS ""
#endif

namespace quibex {
namespace {

namespace fs = std::filesystem;
using test::write_file;

// Each test gets its own temporary tree, so locale files written by one test are not there for the
// next.
class LocalizationTest : public ::testing::Test {
  protected:
    // Both folders of the search lie in the temporary tree. Nothing is created by this call: a
    // test that writes no locale files leaves the manager with nothing to find there.
    LocaleSearch search() const { return {false, tmp.path(), tmp.path() / "bin"}; }
    fs::path locales() const { return tmp.path() / "resources" / "locales"; }
    test::TempDir tmp;
};

// Covers the normal lookup and the three outcomes for a key that is absent. The files have to be
// written before the manager is constructed, as the language is expected to be settled right after
// construction.
TEST_F(LocalizationTest, LoadsTheConfiguredLanguage) {
    write_file(locales() / "en.json", R"({"hello": "Hello", "blank": ""})");
    write_file(locales() / "nl.json", R"({"hello": "Hallo"})");
    LocalizationManager nl("nl", search());
    EXPECT_EQ(nl.get_current_language(), "nl");
    EXPECT_EQ(nl.translate("hello", "x"), "Hallo");
    // The list holds the languages that have a file in the folder, not just the one in use, and is
    // compared in this exact order.
    EXPECT_EQ(nl.get_available_languages(), (std::vector<std::string>{"en", "nl"}));

    LocalizationManager en("en", search());
    // The key exists with an empty text, so the caller's default must not replace it. A lookup
    // that tested for emptiness instead of presence would return "default" here.
    EXPECT_EQ(en.translate("blank", "default"), "") << "an empty text is a text";
    EXPECT_EQ(en.translate("missing"), "missing");
    // An empty default counts as no default: the key itself comes back, as in the call without a
    // second argument. Only a non-empty default, as in the next line, is returned in its place.
    EXPECT_EQ(en.translate("missing", ""), "missing");
    EXPECT_EQ(en.translate("missing", "Fallback"), "Fallback");
}

// Walks down the fallback chain: the requested language, then en.json, then the texts compiled
// into the program.
TEST_F(LocalizationTest, FallsBackToEnglishThenToTheBuiltInTable) {
    write_file(locales() / "en.json", R"({"hello": "Hello"})");
    // The raw string ends at the closing parenthesis and quote, so the file holds an object cut
    // off after its colon. It exists but cannot be parsed.
    write_file(locales() / "de.json", R"({"hello": )");  // not valid JSON
    struct Case {
        const char* lang;
        const char* expected;
    };
    // "fr" has no file and "de" has a broken one. Both must end up in English, and the current
    // language must report "en" and not the language that was asked for.
    for (const Case& c : {Case{"fr", "Hello"}, Case{"de", "Hello"}}) {
        LocalizationManager manager(c.lang, search());
        EXPECT_EQ(manager.get_current_language(), "en") << c.lang;
        EXPECT_EQ(manager.translate("hello"), c.expected) << c.lang;
    }

    // With the whole resources folder gone, not even en.json is left and only the built-in table
    // can answer. The manager above has gone out of scope; a new one is needed to see the changed
    // tree.
    fs::remove_all(tmp.path() / "resources");
    LocalizationManager bare("nl", search());
    EXPECT_EQ(bare.get_available_languages(), (std::vector<std::string>{"en"}));
    // The default passed in differs from the expected text on purpose: it begins with "User
    // configuration", the expected one with "Configuration". Getting the latter proves that the
    // built-in table ranks above the caller's default.
    EXPECT_EQ(bare.translate("config_saved", "User configuration saved successfully."),
              "Configuration saved successfully.");
}

// The same key has a different value in each folder, so the returned text tells which file was
// read.
TEST_F(LocalizationTest, CoreLocalesFolderComesFirst) {
    write_file(tmp.path() / "core" / "locales" / "en.json", R"({"where": "core"})");
    write_file(locales() / "en.json", R"({"where": "resources"})");
    LocalizationManager manager("en", search());
    EXPECT_EQ(manager.translate("where"), "core");
}

// The shipped locale files: both hold every key the program looks up, with non-empty texts.
TEST(ShippedLocales, EnglishAndDutchAreComplete) {
    const fs::path dir = fs::path(QUIBEX_SOURCE_DIR_FOR_TESTS) / "resources" / "locales";
    // A missing or malformed file makes parse throw, which fails the test before any key is looked
    // at.
    auto load = [&](const char* name) {
        std::ifstream in(dir / name);
        return nlohmann::json::parse(in);
    };
    const auto en = load("en.json");
    const auto nl = load("nl.json");
    // Keys listed by hand. A text that the program cannot do without belongs here, since the
    // comparison of key sets further down would not notice a key absent from both files.
    const char* required[] = {"tray_base",
                              "refresh_app",
                              "sign_in",
                              "start_upload_menu",
                              "retry_failed_uploads",
                              "open_upload_location",
                              "backup_location",
                              "failed_location",
                              "unsupported_location",
                              "ftps_location",
                              "locations_title",
                              "check_updates",
                              "download_update",
                              "enable_autostart",
                              "disable_autostart",
                              "enable_schedule",
                              "disable_schedule",
                              "sign_in_reminder",
                              "settings_title",
                              "exit_menu",
                              "reprompt_5m",
                              "reprompt_1h",
                              "reprompt_5h",
                              "reprompt_never",
                              "auth_valid",
                              "auth_prefix",
                              "auth_logged_in",
                              "quibex_started_title",
                              "sign_in_required",
                              "sign_in_prompt",
                              "sign_in_complete_title",
                              "sign_in_complete_message",
                              "connection_warning_title",
                              "connection_warning_message",
                              "connection_restored_title",
                              "connection_restored_message",
                              "connection_failed_title",
                              "connection_failed_message",
                              "retry_status_title",
                              "retry_status_message",
                              "no_files_title",
                              "no_files_message",
                              "upload_complete_title",
                              "upload_complete_message",
                              "upload_error_title",
                              "upload_error_message",
                              "upload_partial_title",
                              "upload_partial_message",
                              "update_error",
                              "update_client_not_available",
                              "no_updates",
                              "latest_version_running",
                              "update_check_failed",
                              "update_available_title",
                              "update_available_message",
                              "update_available_critical",
                              "no_update",
                              "no_pending_update",
                              "update_windows_only",
                              "update_dialog_failed",
                              "autostart",
                              "autostart_enabled",
                              "autostart_disabled",
                              "autostart_enable_failed",
                              "autostart_disable_failed",
                              "autostart_error",
                              "autostart_not_supported",
                              "autostart_unexpected_error",
                              "upload_schedule",
                              "schedule_enabled",
                              "schedule_disabled",
                              "dialog_blocked",
                              "authenticate_blocked_update_open",
                              "authenticate_blocked_update_launching",
                              "authenticate_blocked_update_running",
                              "skipped_files_title",
                              "skipped_files_message",
                              "critical_update_required",
                              "update_available_notification",
                              "software_update",
                              "update_available",
                              "critical_security_update",
                              "version_information",
                              "current_version",
                              "available_version",
                              "critical_security_update_warning",
                              "installation_strongly_recommended",
                              "whats_new",
                              "ready_to_download",
                              "install_restart",
                              "later",
                              "error",
                              "download_failed",
                              "downloading_update",
                              "update_started_title",
                              "update_started_message",
                              "config_saved",
                              "auth_error_network"};
    for (const char* key : required) {
        // The contains check must come first: indexing a const JSON object with an absent key is
        // undefined behaviour. ASSERT ends the test at the first gap, so later gaps show up only
        // once that one is filled.
        ASSERT_TRUE(en.contains(key) && !en[key].get<std::string>().empty())
            << "en.json lacks " << key;
        ASSERT_TRUE(nl.contains(key) && !nl[key].get<std::string>().empty())
            << "nl.json lacks " << key;
    }
    // Sets make the comparison independent of the order of entries in the files. Only the names of
    // the keys are compared here, not their texts.
    std::set<std::string> en_keys, nl_keys;
    for (const auto& [k, v] : en.items())
        en_keys.insert(k);
    for (const auto& [k, v] : nl.items())
        nl_keys.insert(k);
    EXPECT_EQ(en_keys, nl_keys) << "both languages must offer the same keys";
    // rfind with position 0 can match only at the start, which makes this a prefix test. At least
    // 11 such keys must exist; equal key sets alone would also pass if both files had lost them.
    EXPECT_GT(std::count_if(en_keys.begin(), en_keys.end(),
                            [](const std::string& k) { return k.rfind("authui_", 0) == 0; }),
              10);
}

}  // namespace
}  // namespace quibex
