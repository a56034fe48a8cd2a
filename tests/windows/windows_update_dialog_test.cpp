// The Win32 update window on a Wine desktop (run by with_wine_desktop.sh): its client size for
// the four layouts, the keyboard focus, and keys reaching the buttons. The window runs on the
// test's thread; a second thread looks at it from outside, as a user would, and closes it.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "gui/win32/windows_update_dialog.h"
#include "log_capture.h"
#include "platform/windows/wide_text.h"

namespace quibex {
namespace {

using namespace std::chrono_literals;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string text_of(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return platform::narrow(text);
}

HWND focus_of(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

// Shows the window and runs `look` on another thread once it is up; `look` closes it.
void with_window(WindowsUpdateDialog& dialog, const std::function<void(HWND)>& look) {
    std::thread outside([&] {
        if (wait_until([&] { return dialog.is_open() && IsWindowVisible(dialog.handle()); }))
            look(dialog.handle());
        else
            ADD_FAILURE() << "the window did not open";
        dialog.close_dialog();
    });
    dialog.show_dialog();
    outside.join();
}

UpdateInfo info(bool critical, const std::string& notes) {
    UpdateInfo record;
    record.version = "1.2.0";
    record.is_critical = critical;
    record.release_notes = notes;
    record.source = "https://127.0.0.1/software/Vorsel-Quibex-Setup-v1.2.0.exe";
    return record;
}

TEST(WindowsUpdateDialog, ClientAreaOfTheFourLayoutsAndFocusOnDownload) {
    struct Case {
        bool critical;
        const char* notes;
        int height;
    } cases[] = {{false, "", 450}, {true, "", 470}, {false, "Fixes", 540}, {true, "Fixes", 620}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        WindowsUpdateDialog dialog(nullptr, info(c.critical, c.notes), nullptr);
        with_window(dialog, [&](HWND window) {
            RECT client{};
            GetClientRect(window, &client);
            EXPECT_EQ(client.right - client.left, 540);
            EXPECT_EQ(client.bottom - client.top, c.height);
            EXPECT_EQ(text_of(window), "Software Update");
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

TEST(WindowsUpdateDialog, SpaceActsOnTheFocusedButtonUntilItIsDisabled) {
    test::LogCapture log;
    // No client, but a source: the download fails at once with its status line, and both
    // buttons come back.
    WindowsUpdateDialog dialog(nullptr, info(false, ""), nullptr);
    with_window(dialog, [&](HWND window) {
        ASSERT_TRUE(wait_until([&] { return text_of(focus_of(window)) == "Download Update"; }));
        HWND download = focus_of(window);
        PostMessageW(download, WM_KEYDOWN, VK_SPACE, 0);
        EXPECT_TRUE(wait_until(
            [&] { return log.contains("Update window status: No update client available"); }));
        EXPECT_TRUE(log.contains("Rounded button clicked: Download Update"));
        EXPECT_TRUE(wait_until([&] { return IsWindowEnabled(download) != FALSE; }));
        // Enabled last, Later holds the focus now; Return on it closes the window.
        EXPECT_TRUE(wait_until([&] { return text_of(focus_of(window)) == "Later"; }));
        PostMessageW(focus_of(window), WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_TRUE(wait_until([&] { return !dialog.is_open(); }));
    });
    EXPECT_FALSE(dialog.is_open());
}

}  // namespace
}  // namespace quibex
