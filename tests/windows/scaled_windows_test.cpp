// The programs' application manifest, and our windows on a Wine desktop at 144 dpi (150 %,
// with_wine_desktop.sh --dpi 144): their sizes at that scale and at 200 % after a move to
// another monitor, and the names and roles of the controls we draw ourselves as a screen
// reader reads them. This program carries the same manifest as VorselQuibex.exe, so Wine
// treats it as the per-monitor aware program it is.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/path_text.h"
#include "desktop_window.h"
#include "gui/win32/classic_auth_window_win32.h"
#include "gui/win32/link_button.h"
#include "gui/win32/rounded_button.h"
#include "gui/win32/window_class.h"
#include "image/windows/icon_handle.h"
#include "log_capture.h"
#include "platform/process_info.h"
#include "platform/runtime_layout.h"
#include "temp_dir.h"
#include "test_config.h"
#include "ui/auth/classic_auth_model.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;
using test::client_size;
using test::text_of;
using test::wait_until;

constexpr int TEST_DPI = 144;

// The manifest resource (type 24, id 1) of a program file, as text.
std::string manifest_of(const fs::path& program) {
    HMODULE module = LoadLibraryExW(program.wstring().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr)
        return {};
    std::string text;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)))
        if (HGLOBAL loaded = LoadResource(module, found))
            text.assign(static_cast<const char*>(LockResource(loaded)),
                        SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

TEST(ApplicationManifest, BothProgramsDeclareWhatWindowsAsksFor) {
    const char* const wanted[] = {
        R"(level="asInvoker")",
        // Windows 10 and 11.
        R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
        ">PerMonitorV2, PerMonitor</dpiAwareness>",
        ">true/pm</dpiAware>",
        R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
        ">true</longPathAware>",
        ">UTF-8</activeCodePage>",
    };
    const fs::path dir = platform::executable_path().parent_path();
    for (const char* program : {"VorselQuibex.exe", "VorselQuibex.com"}) {
        SCOPED_TRACE(program);
        const std::string manifest = manifest_of(dir / program);
        ASSERT_FALSE(manifest.empty()) << "no manifest resource";
        for (const char* part : wanted)
            EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

TEST(ApplicationManifest, TheLoaderAppliesItToThisProgram) {
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    EXPECT_EQ(GetDpiForSystem(), static_cast<UINT>(TEST_DPI)) << "the desktop's LogPixels";
    // The Common-Controls dependency resolved: the program's activation context sends
    // comctl32.dll to the side-by-side version 6 library.
    ACTCTX_SECTION_KEYED_DATA found{};
    found.cbSize = sizeof found;
    EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                         L"comctl32.dll", &found))
        << "error " << GetLastError();
}

// Sends the message Windows sends when a window is dragged onto a monitor of `dpi`.
void move_to_monitor_at(HWND window, int dpi) {
    RECT suggested{};
    GetWindowRect(window, &suggested);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// The pixel size of an icon's picture.
int icon_width(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor != nullptr)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

TEST(ScaledWindows, UpdateWindowGrowsWithTheScaleAndFollowsAMonitorChange) {
    struct Case {
        bool critical;
        const char* notes;
        SIZE at_144, at_192;
    } cases[] = {{false, "Fixes", {810, 810}, {1080, 1080}}, {true, "", {810, 705}, {1080, 940}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at_144.cy);
        WindowsUpdateDialog dialog(nullptr, test::update_info(c.critical, c.notes), nullptr);
        test::with_window(dialog, [&](HWND window) {
            EXPECT_EQ(client_size(window).cx, c.at_144.cx);
            EXPECT_EQ(client_size(window).cy, c.at_144.cy);
            // The caption icon is the ICO's 24 px picture (16 px at 100 %), not a stretched one.
            EXPECT_EQ(icon_width(
                          reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0))),
                      GetSystemMetricsForDpi(SM_CXSMICON, TEST_DPI));
            HWND download = FindWindowExW(window, nullptr, L"QuibexRoundedButton", nullptr);
            ASSERT_NE(download, nullptr);
            EXPECT_EQ(client_size(download).cy, 48);

            move_to_monitor_at(window, 192);
            EXPECT_EQ(client_size(window).cx, c.at_192.cx);
            EXPECT_EQ(client_size(window).cy, c.at_192.cy);
            EXPECT_EQ(client_size(download).cy, 64);
            EXPECT_EQ(icon_width(
                          reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0))),
                      GetSystemMetricsForDpi(SM_CXSMICON, 192));
        });
    }
}

TEST(ScaledWindows, NotificationAreaIconsAreDrawnAtTheScale) {
    // The tray and notice icons come from the large picture, scaled down to the small-icon size
    // of the display: 24 px at 150 %.
    const IconHandle icon = load_notification_icon(icon_image_file("icon_idle.png"));
    EXPECT_EQ(icon_width(icon.get()), GetSystemMetricsForDpi(SM_CXSMICON, TEST_DPI));
    EXPECT_EQ(icon_width(icon.get()), 24);
}

// What a screen reader learns of a window: its name and its role.
struct Accessible {
    std::string name;
    long role = 0;
    long state = 0;
};

Accessible read_accessible(HWND window) {
    Accessible out;
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))) ||
        object == nullptr)
        return out;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (SUCCEEDED(object->get_accName(self, &name)) && name != nullptr) {
        out.name = platform::narrow(std::wstring(name, SysStringLen(name)));
        SysFreeString(name);
    }
    VARIANT value{};
    if (SUCCEEDED(object->get_accRole(self, &value)) && value.vt == VT_I4)
        out.role = value.lVal;
    if (SUCCEEDED(object->get_accState(self, &value)) && value.vt == VT_I4)
        out.state = value.lVal;
    object->Release();
    return out;
}

// COM for the thread that plays the screen reader.
struct ComThread {
    ComThread() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComThread() { CoUninitialize(); }
};

TEST(ScaledWindows, SignInWindowAtTheScaleWithNamedButtons) {
    test::TempDir tmp;
    const auto config =
        test::make_test_config(tmp.path(), "[SETTINGS]\nupload_url = http://127.0.0.1:9/\n");
    AuthWindowApi::Options options;
    options.config = config.store;
    std::atomic<bool> looked{false};
    std::thread outside([&] {
        ComThread com;
        HWND window = nullptr;
        if (!wait_until([&] {
                window = FindWindowW(L"QuibexClassicAuthWindow", nullptr);
                return window != nullptr && IsWindowVisible(window);
            })) {
            ADD_FAILURE() << "the sign-in window did not open";
            return;
        }
        EXPECT_EQ(client_size(window).cx, 690);
        EXPECT_EQ(client_size(window).cy, 570);
        std::vector<Accessible> buttons;
        for (HWND b = FindWindowExW(window, nullptr, L"QuibexRoundedButton", nullptr); b != nullptr;
             b = FindWindowExW(window, b, L"QuibexRoundedButton", nullptr))
            buttons.push_back(read_accessible(b));
        // Made in the order they stand, which is the order Tab walks: Cancel, then the
        // primary button at the right end of the row.
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].name, "Cancel");
        EXPECT_EQ(buttons[1].name, "Send activation link");
        for (const auto& b : buttons) {
            EXPECT_EQ(b.role, ROLE_SYSTEM_PUSHBUTTON) << b.name;
            EXPECT_TRUE(b.state & STATE_SYSTEM_FOCUSABLE) << b.name;
        }

        move_to_monitor_at(window, 192);
        EXPECT_EQ(client_size(window).cx, 920);
        EXPECT_EQ(client_size(window).cy, 760);
        looked = true;
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(run_win32_classic_auth_window(options), 2) << "closed without signing in";
    outside.join();
    EXPECT_TRUE(looked);
}

// Runs `read` on a thread of its own, as another program would, while this thread answers its
// questions (they arrive as messages here) and carries out what they ask.
void as_screen_reader(const std::function<void()>& read) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
        ComThread com;
        read();
        done = true;
    });
    MSG message;
    const auto pump = [&] {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    };
    while (!done) {
        pump();
        Sleep(5);
    }
    reader.join();
    pump();
}

// The two kinds of drawn control in a window of the test's own: what a reader says of them,
// how it sees the focus and a disabled control, and that its "press" acts.
TEST(NamedControls, ButtonsAndLinksSayTheirNameRoleAndState) {
    register_window_class_once(L"QuibexTestHost", DefWindowProcW, "the test window");
    HWND host = CreateWindowExW(0, L"QuibexTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                0, 400, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    int pressed = 0;
    RoundedButton button(host, {10, 10, 200, 58}, "Install & Restart", design::ButtonRole::install,
                         font, [&] { ++pressed; });
    LinkButton link(host, {10, 80, 200, 100}, "Use another address", font, [] {});
    SetFocus(button.handle());

    Accessible seen_button, seen_link, seen_disabled;
    as_screen_reader([&] {
        seen_button = read_accessible(button.handle());
        seen_link = read_accessible(link.handle());
        IAccessible* object = nullptr;
        if (SUCCEEDED(AccessibleObjectFromWindow(button.handle(), static_cast<DWORD>(OBJID_CLIENT),
                                                 IID_IAccessible,
                                                 reinterpret_cast<void**>(&object)))) {
            VARIANT self{};
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            EXPECT_EQ(object->accDoDefaultAction(self), S_OK);
            object->Release();
        }
    });
    EXPECT_EQ(seen_button.name, "Install & Restart") << "the label as it is, no mnemonic";
    EXPECT_EQ(seen_button.role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_TRUE(seen_button.state & STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(seen_link.name, "Use another address");
    EXPECT_EQ(seen_link.role, ROLE_SYSTEM_LINK);
    EXPECT_FALSE(seen_link.state & STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(pressed, 1) << "the reader's default action presses the button";

    link.set_enabled(false);
    as_screen_reader([&] { seen_disabled = read_accessible(link.handle()); });
    EXPECT_TRUE(seen_disabled.state & STATE_SYSTEM_UNAVAILABLE);
    EXPECT_FALSE(seen_disabled.state & STATE_SYSTEM_FOCUSABLE);
    DestroyWindow(host);
}

}  // namespace
}  // namespace quibex
