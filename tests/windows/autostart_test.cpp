/*
 * Checks how the program enters itself in the current user's list of programs started at logon,
 * first through the autostart functions and then through the platform manager that wraps them. The
 * tests read and write the same registry value directly to see what was stored or to play another
 * writer.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "platform/windows/autostart.h"
#include "platform/windows/windows_platform_manager.h"
#include "registry_sandbox.h"

namespace quibex {
namespace {

const std::wstring run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring value_name = L"Vorsel Quibex";

// The sandbox is a member, so it is in place before a test body runs and is made anew for each
// test. The first test relies on starting without a Run key.
class AutostartTest : public ::testing::Test {
  protected:
    test::RegistrySandbox registry;
};

// Windows runs the value as a command line. Without quotes, a path under "Program Files" could be
// cut at its first blank, so the quotes belong to the stored data and not just to the log text.
TEST_F(AutostartTest, InstallQuotesThePathDetectAndRemoveAreIdempotent) {
    EXPECT_FALSE(autostart::is_enabled()) << "no Run key at all";
    EXPECT_TRUE(autostart::remove_autostart()) << "nothing to remove is success";

    const std::filesystem::path exe = L"C:\\Program Files\\Vorsel Quibex\\VorselQuibex.exe";
    test::LogCapture log;
    ASSERT_TRUE(autostart::install_autostart(exe));
    EXPECT_EQ(registry.get_string(run_key, value_name),
              L"\"C:\\Program Files\\Vorsel Quibex\\VorselQuibex.exe\"");
    EXPECT_TRUE(log.contains(
        "Added autostart registry entry: \"C:\\Program Files\\Vorsel Quibex\\VorselQuibex.exe\""))
        << log.text();
    EXPECT_TRUE(autostart::is_enabled());

    ASSERT_TRUE(autostart::remove_autostart());
    EXPECT_TRUE(log.contains("Removed autostart registry entry"));
    EXPECT_FALSE(registry.has_value(run_key, value_name));
    EXPECT_FALSE(autostart::is_enabled());
    EXPECT_TRUE(autostart::remove_autostart()) << "a second removal still succeeds";
}

TEST_F(AutostartTest, WithoutArgumentTheRunningExecutableIsEntered) {
    ASSERT_TRUE(autostart::install_autostart());
    const std::wstring command = registry.get_string(run_key, value_name);
    // Checked first because front() and back() need a text that is not empty, and a single quote
    // mark would pass as both ends.
    ASSERT_GE(command.size(), 2u);
    EXPECT_EQ(command.front(), L'"');
    EXPECT_EQ(command.back(), L'"');
    // The running program is the test binary itself, so this name has to follow the name of the
    // test target.
    EXPECT_NE(command.find(L"windows_platform_tests.exe"), std::wstring::npos) << command.size();
}

// Any data that is not empty counts as enabled, with or without quotes and arguments. An empty
// value counts as disabled, but removal must still delete it.
TEST_F(AutostartTest, ValuesWrittenByOthersAreJudgedByTheirData) {
    struct Case {
        std::wstring data;
        bool enabled;
    };
    const Case cases[] = {
        // Earlier versions wrote the path without quotes.
        {L"C:\\Vorsel Quibex\\VorselQuibex.exe", true},
        {L"\"C:\\Vorsel Quibex\\VorselQuibex.exe\" --minimized", true},
        {L"", false},
    };
    for (const auto& c : cases) {
        registry.set_string(run_key, value_name, c.data);
        EXPECT_EQ(autostart::is_enabled(), c.enabled) << c.data.size();
        EXPECT_TRUE(autostart::remove_autostart());
        EXPECT_FALSE(registry.has_value(run_key, value_name));
    }
}

// Removal deletes the one value and not the Run key, which other programs share.
TEST_F(AutostartTest, OtherRunValuesAreLeftAlone) {
    registry.set_string(run_key, L"Another Program", L"C:\\other.exe");
    ASSERT_TRUE(autostart::install_autostart(std::filesystem::path(L"C:\\q.exe")));
    ASSERT_TRUE(autostart::remove_autostart());
    EXPECT_EQ(registry.get_string(run_key, L"Another Program"), L"C:\\other.exe");
}

// The tray's Settings menu switches autostart through the platform manager: the value it
// writes is the one the setup program writes, "<install folder>\VorselQuibex.exe" in quotes.
TEST_F(AutostartTest, ThePlatformManagerSwitchesTheSetupProgramsValue) {
    WindowsPlatformManager manager;
    EXPECT_TRUE(manager.is_autostart_supported());
    EXPECT_FALSE(manager.is_autostart_enabled());

    // With an empty second argument the manager enters the path of the running executable.
    ASSERT_TRUE(manager.setup_autostart(true, {}));
    EXPECT_EQ(registry.get_string(run_key, value_name),
              L"\"" + manager.get_executable_path().wstring() + L"\"");
    EXPECT_TRUE(manager.is_autostart_enabled());

    // A value the setup program wrote is seen and removed the same way.
    registry.set_string(run_key, value_name,
                        L"\"C:\\Users\\me\\AppData\\Local\\Programs\\Vorsel "
                        L"Quibex\\VorselQuibex.exe\"");
    // This path is not the running executable's, so the state is judged by the value's presence
    // and not by comparing paths. Otherwise the menu would show autostart as off after an install.
    EXPECT_TRUE(manager.is_autostart_enabled());
    ASSERT_TRUE(manager.setup_autostart(false, {}));
    EXPECT_FALSE(registry.has_value(run_key, value_name));
    EXPECT_FALSE(manager.is_autostart_enabled());
}

}  // namespace
}  // namespace quibex
