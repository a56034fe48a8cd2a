/*
 * Checks that the dark preference and the web sign-in backend answer correctly from what the
 * registry holds. Each case opens its own RegistrySandbox, writes at most one value under the
 * current user, and then asks the code under test. The dark preference is read as a plain bool,
 * while the backend is asked for a refusal text and its window factory is expected to throw.
 * Values have to be written before the call they are meant to influence.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "log_capture.h"
#include "registry_sandbox.h"
#include "ui/auth/dark_preference.h"
#include "ui/auth/web_window_module.h"
#include "ui/auth/windows/webview2_runtime.h"

namespace quibex {
namespace {

const wchar_t* const THEMES = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t* const RUNTIME =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// ASSERT_EQ leaves only this helper when it fails; the calling test goes on and then compares
// against a value that was not written.
void set_dword(const wchar_t* key, const wchar_t* name, DWORD value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof(value)),
              ERROR_SUCCESS);
}

TEST(WindowsDarkPreference, OnlyAppsUseLightThemeZeroMeansDark) {
    {
        test::RegistrySandbox registry;
        EXPECT_FALSE(prefers_dark()) << "missing value: light";
    }
    // The value 2 shows that only 0 means dark, not everything other than 1.
    for (const auto& [value, dark] : {std::pair<DWORD, bool>{0, true}, {1, false}, {2, false}}) {
        test::RegistrySandbox registry;
        set_dword(THEMES, L"AppsUseLightTheme", value);
        EXPECT_EQ(prefers_dark(), dark) << value;
    }
    test::RegistrySandbox registry;
    registry.set_string(THEMES, L"AppsUseLightTheme", L"0");
    EXPECT_FALSE(prefers_dark()) << "a value of the wrong type counts as an error: light";
}

// This build has no web window on Windows; the log says whether the runtime was there.
TEST(WindowsWebBackend, RefusesWithTheReasonThatApplies) {
    struct Case {
        std::wstring version;  // empty: not registered for the user
        std::string logged;
    };
    const std::vector<Case> cases = {
        {L"", "Edge WebView2 runtime not available, using classic dialog"},
        {L"0.0.0.0", "Edge WebView2 runtime not available, using classic dialog"},
        {L"120.0.2210.91", "this build has no web sign-in window"},
    };
    for (const auto& c : cases) {
        test::RegistrySandbox registry;
        if (!c.version.empty())
            registry.set_string(RUNTIME, L"pv", c.version);
        // A runtime installed for the whole machine would answer for every case.
        if (c.version.empty() && webview2_runtime_installed())
            GTEST_SKIP() << "the WebView2 runtime is installed for this machine";
        const WebBackend backend = platform_web_backend();
        EXPECT_EQ(backend.load_error(), std::nullopt);
        const auto refusal = backend.refusal();
        ASSERT_TRUE(refusal.has_value());
        EXPECT_NE(refusal->find(c.logged), std::string::npos) << *refusal;
        EXPECT_THROW(create_web_window_host(), std::runtime_error);
    }
}

}  // namespace
}  // namespace quibex
