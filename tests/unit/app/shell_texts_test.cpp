/*
 * Checks the small texts and pictures of the desktop shell: filled placeholders, the tooltip's
 * lines, the logging of menu callbacks that throw, and the picture for a status. The tests share
 * no state; three of them walk a table of cases and compare returned values. The callback test
 * reads its outcome from captured log text instead. The picture test also looks into the source
 * tree, so the build has to define QUIBEX_SOURCE_DIR_FOR_TESTS.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/tooltip.h"
#include "localization/placeholders.h"
#include "log_capture.h"
#include "ui/menu_callbacks.h"
#include "ui/tray_status.h"

namespace quibex {
namespace {

// Ignores the key and returns the built-in text, so the expected strings depend on no locale file.
const Translate fallback_texts = [](const std::string&, const std::string& fallback) {
    return fallback;
};

TEST(Placeholders, FillInOrderOrByPositionAndKeepBrokenTextsWhole) {
    struct Case {
        std::string text;
        std::vector<std::string> args;
        std::string expected;
    };
    // A surplus argument is ignored, but a missing one leaves the whole text untouched: "too few
    // {} {}" with one value keeps both pairs of braces instead of filling the first. Doubled
    // braces come out single.
    const Case cases[] = {
        {"Uploaded: {}, failed: {}.", {"3", "2"}, "Uploaded: 3, failed: 2."},
        {"Version {0} (Critical) is available.", {"1.2"}, "Version 1.2 (Critical) is available."},
        {"{1} before {0}", {"a", "b"}, "b before a"},
        {"{} file(s)", {"5", "extra"}, "5 file(s)"},
        {"{{literal}} {}", {"x"}, "{literal} x"},
        {"too few {} {}", {"1"}, "too few {} {}"},
        {"index {7}", {"1"}, "index {7}"},
        {"unclosed {", {"1"}, "unclosed {"},
        {"named {count}", {"1"}, "named {count}"},
        {"ünïcode {}", {"ø"}, "ünïcode ø"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill_placeholders(c.text, c.args), c.expected) << c.text;
}

TEST(Tooltip, FormsAndPlaceholdersForMissingTimes) {
    const TimingInfo both{"10:00", "10:05", 5};
    const TimingInfo none{"", "", 5};
    struct Case {
        bool valid;
        std::optional<TimingInfo> timing;
        TooltipForm form;
        std::string expected;
    };
    // A time that is an empty string and a timing that is absent both give "-". With valid = false
    // the lines say N/A even though both times are present.
    const Case cases[] = {
        {true, both, TooltipForm::Upcoming, "Q\nLast Upload At: 10:00\nNext Upload At: 10:05"},
        {true, both, TooltipForm::Finished, "Q\nLast Upload: 10:00\nNext Upload: 10:05"},
        {true, none, TooltipForm::Upcoming, "Q\nLast Upload At: -\nNext Upload At: -"},
        {true, std::nullopt, TooltipForm::Upcoming, "Q\nLast Upload At: -\nNext Upload At: -"},
        {false, both, TooltipForm::Finished, "Q\nLast Upload: N/A\nNext Upload: N/A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compose_tooltip(fallback_texts, "Q", c.valid, c.timing, c.form), c.expected);
}

TEST(TrayMenu, ThrowingCallbackIsLoggedWithItsLabelAndContained) {
    // Created before the callbacks run, so that their log lines land in it.
    test::LogCapture logs;
    int calls = 0;
    auto plain = guarded_menu_callback("Start Upload", [&] {
        ++calls;
        throw std::runtime_error("disk gone");
    });
    // The third argument selects the "Radio menu" wording. An int is no std::exception and has no
    // what(), hence "unknown error" in the log.
    auto radio = guarded_menu_callback(
        "Never", [] { throw 42; }, true);
    EXPECT_NO_THROW(plain());
    EXPECT_NO_THROW(plain());
    EXPECT_NO_THROW(radio());
    // Both calls reached the body, so an earlier throw does not disable the callback.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(logs.contains("Tray menu callback error for 'Start Upload': disk gone"));
    EXPECT_TRUE(logs.contains("Radio menu callback error for 'Never': unknown error"));
}

TEST(TrayStatus, KnownStatusesHavePicturesOthersNone) {
    struct Case {
        const char* status;
        const char* file;
        const char* theme_name;
        bool needs_user;
    };
    // File and theme names are spelled out because they need not follow the status: "error" uses
    // icon_install and the theme name ending in "attention".
    const Case cases[] = {
        {"idle", "icon_idle", "vorsel-quibex-idle", false},
        {"uploading", "icon_uploading", "vorsel-quibex-uploading", false},
        {"error", "icon_install", "vorsel-quibex-attention", true},
        {"waiting", "icon_waiting", "vorsel-quibex-waiting", false},
        {"signed_out", "icon_signed_out", "vorsel-quibex-signed-out", true},
    };
    const auto icons = std::filesystem::path(QUIBEX_SOURCE_DIR_FOR_TESTS) / "resources" / "icons";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(tray_status_icon(c.status), std::string(c.file) + ".png");
        EXPECT_EQ(tray_status_symbolic_icon(c.status), std::string(c.file) + "_symbolic.png");
        EXPECT_EQ(tray_status_icon_name(c.status), c.theme_name);
        EXPECT_EQ(tray_status_needs_user(c.status), c.needs_user);
        // Rendered by resources/icons/render.sh; a state without its files shows nothing.
        EXPECT_TRUE(std::filesystem::exists(icons / *tray_status_icon(c.status)));
        EXPECT_TRUE(std::filesystem::exists(icons / *tray_status_symbolic_icon(c.status)));
    }
    // An unknown status yields an empty optional, not a default picture, and does not call for the
    // user.
    EXPECT_EQ(tray_status_icon("busy"), std::nullopt);
    EXPECT_EQ(tray_status_icon_name("busy"), std::nullopt);
    EXPECT_FALSE(tray_status_needs_user("busy"));
}

}  // namespace
}  // namespace quibex
