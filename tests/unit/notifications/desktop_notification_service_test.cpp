/*
 * Feeds notices to the real filtering, translating and holding code of the service through a
 * subclass that writes down what would have been drawn. A notice that passes the filters goes to
 * show_on_desktop; if that throws, or the service was built as unavailable, it goes to
 * on_disabled_notice instead. Sign-in state is changed through a second ConfigStore on the same
 * files and tokens, so the service has to find out by itself. Tests that need neither sign-in nor
 * translation pass a null store.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "notifications/desktop_notification_service.h"
#include "temp_dir.h"
#include "test_config.h"

namespace quibex {
namespace {

using test::TempDir;

// The desktop end of the service: records what would be shown, or fails on request.
class RecordingService final : public DesktopNotificationService {
  public:
    using DesktopNotificationService::DesktopNotificationService;

    // Only notices the desktop took: a call that throws adds nothing here.
    std::vector<std::pair<std::string, std::string>> shown;
    std::vector<NoticeLevel> levels;
    std::vector<std::string> disabled_notices;
    // Looked at on each call, so a test can break and mend the desktop between two notices of the
    // same service.
    bool fail = false;

  protected:
    void show_on_desktop(const std::string& title, const std::string& message,
                         NoticeLevel level) override {
        // Throws before either list is touched, so shown[i] and levels[i] belong to the same
        // notice until a test clears one of them.
        if (fail)
            throw std::runtime_error("server gone");
        shown.emplace_back(title, message);
        levels.push_back(level);
    }
    void on_disabled_notice(const std::string& title, const std::string&,
                            const std::string&) override {
        disabled_notices.push_back(title);
    }
};

// A user configuration in a temp folder; `other` stands for a second process (the sign-in
// window) that shares the user's files and protected token storage.
struct SharedConfig {
    // Declared first because both stores are built from its path, and destroyed last, after the
    // stores that use it.
    TempDir dir;
    test::TestConfig own = test::make_test_config(dir.path(), "[SETTINGS]\nlanguage = en\n");
    // Gets the same platform and token objects as `own` but is a ConfigStore of its own, so
    // whatever `own` has already loaded is not updated by it directly.
    std::shared_ptr<ConfigStore> other = std::make_shared<ConfigStore>(
        test::isolated_config_options(dir.path(), own.platform, own.tokens));

    // An empty token signs the user out again.
    void sign_in_elsewhere(const std::string& token) {
        other->set_token(token);
        other->save_config();
    }
};

TEST(DesktopNotificationService, FiltersNetworkNoticesAlwaysAndMostNoticesWhileSignedOut) {
    struct Case {
        bool signed_in;
        const char* title;
        const char* message;
        bool shown;
    };
    // Matching ignores case and looks at title and message for network terms: "Verbinding mislukt"
    // is shown with an empty message, yet dropped once the message says the server is
    // "onbereikbaar". While signed out, a title also needs a term such as "failed", "aanmelden" or
    // "restored" to pass.
    const Case cases[] = {
        {true, "Upload complete", "3 files uploaded", true},
        {true, "Upload", "The server not reachable right now", false},
        {true, "SERVER NOT REACHABLE", "", false},
        {true, "Status", "You are offline", false},
        {true, "Offline", "", false},
        {true, "Network Error", "retrying", false},
        {true, "Upload", "host unreachable", false},
        {false, "Upload failed", "2 files", true},
        {false, "UPLOAD FAILED", "", true},
        {false, "Aanmelden vereist", "", true},
        {false, "aanmelden", "", true},
        {false, "Verbinding hersteld", "", true},
        {false, "Connection Restored", "", true},
        // Both languages alike: what passes in one passes in the other.
        {false, "Sign-in required", "", true},
        {false, "Verbinding mislukt", "", true},
        {false, "Upload voltooid", "3 bestanden", false},
        {true, "Verbinding mislukt", "De server is nog steeds onbereikbaar", false},
        {true, "Connection Failed", "Server still unreachable", false},
        {false, "Upload complete", "3 files uploaded", false},
        {false, "Update available", "failed to mention", false},  // pass terms count in the title
        {false, "Upload failed", "server not reachable", false},  // the network filter comes first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.message);
        // Fresh for each case, so the token of a signed-in case cannot leak into a signed-out one
        // after it.
        SharedConfig config;
        if (c.signed_in)
            config.sign_in_elsewhere("token-1");
        RecordingService service(true, config.own.store);
        service.show_notification(c.title, c.message);
        // The error level opens no way round the filters: a dropped title stays dropped here too.
        service.notify(c.title, c.message, "error");
        if (c.shown) {
            const std::pair<std::string, std::string> notice{c.title, c.message};
            // Two equal entries, one from each entry point.
            EXPECT_EQ(service.shown, (std::vector{notice, notice}));
        } else {
            EXPECT_TRUE(service.shown.empty());
        }
        // Filtering a notice is not a failure and must leave the service on.
        EXPECT_TRUE(service.enabled());
    }
}

TEST(DesktopNotificationService, SeesTheTokenOfAnotherProcessAtTheNextNotice) {
    SharedConfig config;
    RecordingService service(true, config.own.store);
    // Makes the service look for a token once while there is none; a remembered answer would then
    // hide "second" below.
    service.show_notification("Upload complete", "first");
    EXPECT_TRUE(service.shown.empty());

    config.sign_in_elsewhere("token-2");
    service.show_notification("Upload complete", "second");
    ASSERT_EQ(service.shown.size(), 1u);
    EXPECT_EQ(service.shown[0].second, "second");

    // The way back works as well: with the token gone "third" is dropped and the count stays at 1.
    config.sign_in_elsewhere("");
    service.show_notification("Upload complete", "third");
    EXPECT_EQ(service.shown.size(), 1u);
}

TEST(DesktopNotificationService, UnreadableStoreLetsTheNoticeThrough) {
    SharedConfig config;
    RecordingService service(true, config.own.store);
    // Written after the service exists. Nobody is signed in, so a readable file would have this
    // title dropped; that it is shown means a configuration that cannot be read does not count as
    // signed out.
    test::write_file(config.dir / "core" / "config.ini", "[SETTINGS\nno closing bracket\n");
    service.show_notification("Upload complete", "x");
    EXPECT_EQ(service.shown.size(), 1u);
}

TEST(DesktopNotificationService, WithoutAStoreEveryTitlePassesAndKeysStayAsTheyAre) {
    // With no store there is no sign-in state to ask about and no language file to look in. The
    // network filter needs neither, so "Offline" is still dropped.
    RecordingService service(true, nullptr);
    service.show_notification("upload_complete_title", "upload_complete_message", true);
    service.show_notification("Offline", "");
    using Notice = std::pair<std::string, std::string>;
    EXPECT_EQ(service.shown,
              (std::vector<Notice>{{"upload_complete_title", "upload_complete_message"}}));
}

TEST(DesktopNotificationService, TranslatesKeysThroughItsStore) {
    SharedConfig config;
    test::write_file(config.dir / "runtime" / "resources" / "locales" / "en.json",
                     R"({"done_title": "Upload failed", "done_message": "{0} files"})");
    // Signed in, since "unknown_key" and "done_title" hold no term that would pass while signed
    // out.
    config.sign_in_elsewhere("token-4");
    RecordingService service(true, config.own.store);
    // The third argument asks for translation. No values are given for the text, so "{0}" stays in
    // it; a key without an entry is shown as it is, and the last call, without the argument, shows
    // even a known key untranslated.
    service.show_notification("done_title", "done_message", true);
    service.show_notification("unknown_key", "other_key", true);
    service.show_notification("done_title", "done_message");
    using Notice = std::pair<std::string, std::string>;
    EXPECT_EQ(service.shown, (std::vector<Notice>{{"Upload failed", "{0} files"},
                                                  {"unknown_key", "other_key"},
                                                  {"done_title", "done_message"}}));
}

TEST(DesktopNotificationService, AFailedNoticeIsHeldUntilTheDesktopTakesNoticesAgain) {
    SharedConfig config;
    config.sign_in_elsewhere("token-3");
    RecordingService service(true, config.own.store);
    service.fail = true;  // a daemon that hangs, a taskbar not there yet
    service.show_notification("Upload complete", "first");
    service.notify("Upload failed", "second", "error");
    EXPECT_TRUE(service.enabled()) << "one failure turns nothing off";
    EXPECT_EQ(service.held_count(), 2u);
    EXPECT_EQ(service.disabled_notices,
              (std::vector<std::string>{"Upload complete", "Upload failed"}))
        << "the console still gets them meanwhile";
    // The desktop still fails, so the retry reports false and must keep both notices: they are
    // expected again further down.
    EXPECT_FALSE(service.retry_held());

    service.fail = false;
    // Showing a new notice first delivers the held ones, with no explicit retry.
    service.show_notification("Upload complete", "third");
    using Notice = std::pair<std::string, std::string>;
    EXPECT_EQ(service.shown, (std::vector<Notice>{{"Upload complete", "first"},
                                                  {"Upload failed", "second"},
                                                  {"Upload complete", "third"}}))
        << "held notices come first, in their order";
    EXPECT_EQ(service.levels,
              (std::vector<NoticeLevel>{NoticeLevel::info, NoticeLevel::error, NoticeLevel::info}))
        << "a held error is still an error when it is shown";
    EXPECT_EQ(service.held_count(), 0u);

    service.fail = true;
    // Notices "0" to "7" all fail. The oldest are dropped to make room, and since "3" is expected
    // at the front below, three of the eight are gone, which ties this loop to a MAX_HELD of 5.
    for (int i = 0; i < 8; ++i)
        service.show_notification("Upload complete", std::to_string(i));
    EXPECT_EQ(service.held_count(), DesktopNotificationService::MAX_HELD) << "only the last few";
    service.fail = false;
    // Still holds the three notices from before, which would otherwise be counted with the retried
    // ones.
    service.shown.clear();
    EXPECT_TRUE(service.retry_held());
    ASSERT_EQ(service.shown.size(), DesktopNotificationService::MAX_HELD);
    EXPECT_EQ(service.shown.front().second, "3");

    // Built as unavailable: the notice passes the filters, as the user is still signed in, but
    // goes straight to on_disabled_notice without trying the desktop.
    RecordingService unavailable(false, config.own.store);
    unavailable.show_notification("Upload complete", "x");
    EXPECT_TRUE(unavailable.shown.empty());
    EXPECT_EQ(unavailable.disabled_notices.size(), 1u);
}

TEST(DesktopNotificationService, TheLevelReachesTheDesktop) {
    // Names the service does not know, the empty one included, count as info.
    const std::pair<const char*, NoticeLevel> cases[] = {
        {"error", NoticeLevel::error},     {"warn", NoticeLevel::warning},
        {"warning", NoticeLevel::warning}, {"info", NoticeLevel::info},
        {"debug", NoticeLevel::info},      {"", NoticeLevel::info},
    };
    // A null store keeps the sign-in filter out of it; "Upload" would be dropped for a signed-out
    // user.
    RecordingService service(true, nullptr);
    for (const auto& [level, expected] : cases) {
        service.levels.clear();
        service.notify("Upload", "x", level);
        // Stops the test before levels[0] is read from an empty vector.
        ASSERT_EQ(service.levels.size(), 1u) << level;
        EXPECT_EQ(service.levels[0], expected) << level;
    }
    service.levels.clear();
    // This call has no level to pass on and arrives as info.
    service.show_notification("Upload", "x");
    EXPECT_EQ(service.levels, std::vector<NoticeLevel>{NoticeLevel::info});
}

TEST(DesktopNotificationService, AnswersToTheUsersCommandPassEveryFilter) {
    SharedConfig config;  // signed out
    RecordingService service(true, config.own.store);
    // Signed out, a title like "Nothing to upload" would be dropped by notify; notify_answer shows
    // it, at info level as much as at error.
    service.notify_answer("Upload blocked", "The upload service cannot be reached", "error");
    service.notify_answer("Nothing to upload", "", "info");
    EXPECT_EQ(service.shown.size(), 2u);
}

}  // namespace
}  // namespace quibex
