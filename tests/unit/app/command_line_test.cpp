/*
 * Checks how parse_command_line() turns an argument list into a run mode and option values,
 * without starting the program. One test runs a table of switch combinations; the other looks at
 * values that are repeated, missing or followed by another switch.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace quibex {
namespace {

TEST(CommandLine, FirstModeInTableOrderDecides) {
    struct Case {
        std::vector<std::string> args;
        RunMode mode;
    };
    // Several rows put the losing switch first to show that position does not decide:
    // {"--upload-now", "--sign-out"} gives SignOut. Without a mode switch, as with {} or "--dev",
    // the result is Tray.
    const Case cases[] = {
        {{}, RunMode::Tray},
        {{"--dev"}, RunMode::Tray},
        {{"--update-mode", "--auth-mode"}, RunMode::AuthDialog},
        {{"--signout-mode", "--update-mode", "--info-file", "x"}, RunMode::UpdateDialog},
        {{"--config", "c.ini", "--signout-mode"}, RunMode::SignoutDialog},
        {{"--self-test-ui", "r.json", "--auth-mode"}, RunMode::SelfTestUi},
        {{"--headless", "--sign-in", "a@b.c"}, RunMode::SignIn},
        {{"--upload-now", "--sign-out"}, RunMode::SignOut},
        {{"--upload-now", "--headless"}, RunMode::Headless},
        {{"--upload-now"}, RunMode::UploadNow},
        {{"--receipts", "--upload-now"}, RunMode::UploadNow},
        {{"--json", "--receipts"}, RunMode::Receipts},
    };
    for (const auto& c : cases) {
        // The arguments are printed on failure because all rows share this one check.
        EXPECT_EQ(parse_command_line(c.args).mode, c.mode) << ::testing::PrintToString(c.args);
    }
}

TEST(CommandLine, ValuesComeFromTheFirstSwitchThatHasOne) {
    auto cl =
        parse_command_line({"--update-mode", "--info-file", "a.json", "--info-file", "b.json"});
    EXPECT_EQ(cl.info_file, std::filesystem::path("a.json"));
    // A switch at the end of the list has no value to take and leaves its field unset.
    EXPECT_FALSE(parse_command_line({"--update-mode", "--info-file"}).info_file.has_value());
    EXPECT_EQ(parse_command_line({"--headless", "--config", "/etc/q.ini"}).config_file,
              std::filesystem::path("/etc/q.ini"));
    EXPECT_EQ(parse_command_line({"--sign-in", "me@x.org"}).email, "me@x.org");
    EXPECT_FALSE(parse_command_line({"--sign-in"}).email.has_value());
    // "--json" after the date shows that --since takes one argument and parsing then goes on.
    cl = parse_command_line({"--receipts", "--since", "2026-12-01", "--json"});
    EXPECT_EQ(cl.since, "2026-12-01");
    EXPECT_TRUE(cl.json);
    // The new result replaces the earlier one whole, so json is false again here.
    cl = parse_command_line({"--receipts", "--since"});
    EXPECT_FALSE(cl.since.has_value());
    EXPECT_FALSE(cl.json);
}

}  // namespace
}  // namespace quibex
