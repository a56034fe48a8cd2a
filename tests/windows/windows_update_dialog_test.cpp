// The Win32 update window on a Wine desktop (run by with_wine_desktop.sh): its client size for
// the four layouts, the keyboard focus, and keys reaching the buttons. The window runs on the
// test's thread; a second thread looks at it from outside, as a user would, and closes it.
#include <gtest/gtest.h>

#include <windows.h>

#include "desktop_window.h"
#include "gui/win32/windows_update_dialog.h"
#include "log_capture.h"

namespace quibex {
namespace {

using test::focus_of;
using test::text_of;
using test::update_info;
using test::wait_until;
using test::with_window;

TEST(WindowsUpdateDialog, ClientAreaOfTheFourLayoutsAndFocusOnDownload) {
    struct Case {
        bool critical;
        const char* notes;
        int height;
    } cases[] = {{false, "", 450}, {true, "", 470}, {false, "Fixes", 540}, {true, "Fixes", 620}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        WindowsUpdateDialog dialog(nullptr, update_info(c.critical, c.notes), nullptr);
        with_window(dialog, [&](HWND window) {
            RECT client{};
            GetClientRect(window, &client);
            EXPECT_EQ(client.right - client.left, 540);
            EXPECT_EQ(client.bottom - client.top, c.height);
            EXPECT_EQ(text_of(window), "Vorsel Quibex Update");
            // Centred on the screen.
            RECT frame{};
            GetWindowRect(window, &frame);
            POINT origin{0, 0};
            ClientToScreen(window, &origin);
            EXPECT_EQ(origin.x, (GetSystemMetrics(SM_CXSCREEN) - 540) / 2);
            EXPECT_EQ(origin.y, (GetSystemMetrics(SM_CYSCREEN) - c.height) / 2);
            EXPECT_TRUE(wait_until([&] { return text_of(focus_of(window)) == "Download Update"; }))
                << "focus on " << text_of(focus_of(window));
            EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME, 0) << "not resizable";
            // The icons are set, small and big.
            EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
            EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
        });
    }
}

TEST(WindowsUpdateDialog, KeysActOnTheFocusedButtonAndEscapeIsLater) {
    test::LogCapture log;
    // No client, but a source: the download fails at once with its status line, and both
    // buttons come back.
    WindowsUpdateDialog dialog(nullptr, update_info(false, ""), nullptr);
    with_window(dialog, [&](HWND window) {
        ASSERT_TRUE(wait_until([&] { return text_of(focus_of(window)) == "Download Update"; }));
        HWND download = focus_of(window);
        PostMessageW(download, WM_KEYDOWN, VK_SPACE, 0);
        EXPECT_TRUE(wait_until(
            [&] { return log.contains("Update window status: No update client available"); }));
        EXPECT_TRUE(log.contains("Rounded button clicked: Download Update"));
        EXPECT_TRUE(wait_until([&] { return IsWindowEnabled(download) != FALSE; }));
        // After the failure the keyboard is back on Download, now "Try Again", so that Return
        // tries again; Escape is Later and closes the window.
        EXPECT_TRUE(wait_until([&] { return text_of(focus_of(window)) == "Try Again"; }))
            << "focus on " << text_of(focus_of(window));
        PostMessageW(focus_of(window), WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(wait_until([&] { return !dialog.is_open(); }));
    });
    EXPECT_FALSE(dialog.is_open());
}

}  // namespace
}  // namespace quibex
