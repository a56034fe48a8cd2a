// The Win32 tray against the notification area of a Wine desktop (run by with_wine_desktop.sh):
// what the shell is given, read back through the shell and the menu API. No clicks.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "common/path_text.h"
#include "common/utf16_cut.h"
#include "gui/win32/windows_tray_manager.h"
#include "notifications/windows/balloon_icon.h"
#include "platform/platform_factory.h"
#include "platform/process_info.h"
#include "platform/runtime_layout.h"
#include "platform/windows/wide_text.h"

namespace quibex {
namespace {

// Lets the tray's window handle what other threads queued, until `done` or the deadline.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds succeeds whatever the
    // limit is.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        MSG msg;
        // A null window means every window of the calling thread, and no other thread's. The
        // helper therefore works only on the thread that created the tray. The inner loop empties
        // the queue before the condition is looked at again.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Whether the notification area knows the icon: only a known icon can be modified.
bool icon_present(HWND window, UINT id) {
    // The structure is zeroed, so a probe that finds the icon also sets the tip the shell shows to
    // an empty text. The probe is not free of side effects on the notification area.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    data.uFlags = NIF_TIP;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// A copy of one menu entry. The submenu handle is only borrowed: it belongs to the menu it was
// read from and dies with it.
struct ReadItem {
    std::wstring text;
    UINT type = 0;
    UINT state = 0;
    UINT id = 0;
    HMENU submenu = nullptr;
};

ReadItem read_item(HMENU menu, UINT position) {
    ReadItem item;
    // The buffer is zeroed and one unit longer than the size passed in cch, so the text is
    // terminated whatever the call writes.
    wchar_t text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 127;
    // TRUE makes the second argument a position counted from 0 instead of a command id. A failed
    // read is reported but does not stop the test; the item then comes back with an empty text.
    EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info)) << position;
    item.text = text;
    item.type = info.fType;
    item.state = info.fState;
    item.id = info.wID;
    item.submenu = info.hSubMenu;
    return item;
}

std::string icon_file(const char* name) {
    return path_utf8(icon_image_file(name));
}

class WindowsTrayTest : public ::testing::Test {
  protected:
    // Builds an item whose action notes its label in ran, so a test can tell which actions ran and
    // in what order. The label is captured by value because the action runs long after this call
    // has returned.
    MenuItem command(const std::string& label) {
        return tray.create_menu_item(label, [this, label] { ran.push_back(label); });
    }
    WindowsTrayManager tray;
    std::vector<std::string> ran;
};

TEST_F(WindowsTrayTest, MenuHoldsItsItemsMarksAndSubmenusAndRunsTheChosenAction) {
    std::string reminder = "1h";
    // All choices share reminder by reference, which makes them one group: choosing an item stores
    // its key, and an item is marked while reminder equals its key. The key is copied, as the
    // parameter is gone when the callbacks run.
    auto choice = [&](const std::string& key, const std::string& label) {
        return tray.create_radio_menu_item(
            label, [&reminder, key] { reminder = key; },
            [&reminder, key] { return reminder == key; });
    };
    tray.create_tray_icon(icon_file("icon_idle.png"), "Vorsel Quibex",
                          {command("Start Upload"),
                           tray.create_submenu("Sign-in Reminder", {choice("5m", "Every 5 Minutes"),
                                                                    choice("1h", "Every 1 Hour")}),
                           command("Backup & Restore"), command("Exit")});
    MenuLayout layout;
    // Fills the layout along with the menu; the layout is what later turns a command id into an
    // action, so the two have to come from the same build.
    MenuHandle menu = tray.build_menu(layout);
    ASSERT_EQ(GetMenuItemCount(menu.get()), 4);
    const ReadItem upload = read_item(menu.get(), 0);
    EXPECT_EQ(upload.text, L"Start Upload");
    EXPECT_EQ(upload.submenu, nullptr);
    const ReadItem sub = read_item(menu.get(), 1);
    EXPECT_EQ(sub.text, L"Sign-in Reminder");
    ASSERT_NE(sub.submenu, nullptr);
    ASSERT_EQ(GetMenuItemCount(sub.submenu), 2);
    const ReadItem five = read_item(sub.submenu, 0);
    const ReadItem hour = read_item(sub.submenu, 1);
    EXPECT_TRUE(five.type & MFT_RADIOCHECK);
    EXPECT_TRUE(hour.type & MFT_RADIOCHECK);
    // The reminder starts at "1h", so of the two radio items only the second carries the check
    // mark.
    EXPECT_FALSE(five.state & MFS_CHECKED);
    EXPECT_TRUE(hour.state & MFS_CHECKED);
    EXPECT_EQ(read_item(menu.get(), 2).text, L"Backup && Restore") << "no mnemonic underline";

    // The ids the menu carries lead back to the items' actions.
    layout.action_for(five.id)();
    layout.action_for(read_item(menu.get(), 3).id)();
    EXPECT_EQ(reminder, "5m");
    EXPECT_EQ(ran, std::vector<std::string>{"Exit"});
    // Building again replaces the first menu, and the handles read from it, such as sub.submenu,
    // must not be used any more. The submenu is therefore fetched afresh from the new menu. By now
    // reminder is "5m", so the mark has moved to position 0.
    menu = tray.build_menu(layout);
    EXPECT_TRUE(read_item(GetSubMenu(menu.get(), 1), 0).state & MFS_CHECKED)
        << "marks are read again whenever the menu is built";
}

TEST_F(WindowsTrayTest, UpdatesBeforeTheIconChangeNothingAndTheIconGoesWithStop) {
    // These three calls come before create_tray_icon and must neither fail nor be remembered. The
    // menu built further down has a single item, Exit, which shows that Early was dropped.
    tray.update_menu({command("Early")});
    tray.update_tooltip("early");
    tray.set_status("uploading");
    EXPECT_EQ(tray.picture(), nullptr);
    EXPECT_TRUE(tray.tooltip().empty());
    EXPECT_FALSE(icon_present(tray.window(), WindowsTrayManager::ICON_ID));

    tray.create_tray_icon(icon_file("icon_idle.png"), "Vorsel Quibex", {command("Exit")});
    EXPECT_TRUE(icon_present(tray.window(), WindowsTrayManager::ICON_ID));
    MenuLayout layout;
    EXPECT_EQ(GetMenuItemCount(tray.build_menu(layout).get()), 1);

    // stop() ends run(): the loop returns, and the icon is gone from the notification area.
    tray.stop();
    // The stop request was made before the loop started, on the same thread. It has to still be
    // pending when run() begins, or this call would never return.
    tray.run();
    EXPECT_FALSE(icon_present(tray.window(), WindowsTrayManager::ICON_ID));
}

// The clef lies outside the basic plane and takes two UTF-16 units. After 126 letters they would
// be units 127 and 128, so a plain cut at 127 would keep half of the pair. The whole character is
// dropped instead and 126 units remain.
TEST_F(WindowsTrayTest, TooltipIsCutAt127UnitsWithoutSplittingASurrogatePair) {
    tray.create_tray_icon(icon_file("icon_idle.png"), "Vorsel Quibex", {});
    const std::string clef = "\xF0\x9D\x84\x9E";
    tray.update_tooltip(std::string(126, 'a') + clef + "tail");
    EXPECT_EQ(tray.tooltip(), std::wstring(126, L'a'));
    // The line break has to survive, and the two UTF-8 bytes C3 BC become the single unit 00FC.
    tray.update_tooltip("Last upload: 12:00\nNext: 12:05 \xC3\xBC");
    EXPECT_EQ(tray.tooltip(), L"Last upload: 12:00\nNext: 12:05 \u00FC");
}

TEST_F(WindowsTrayTest, StatusReplacesThePictureAndUnknownStatusesLeaveIt) {
    tray.create_tray_icon(icon_file("icon_idle.png"), "Vorsel Quibex", {});
    // The handle is kept only to be compared with later pictures.
    const HICON idle = tray.picture();
    ASSERT_NE(idle, nullptr);
    tray.set_status("no-such-status");
    EXPECT_EQ(tray.picture(), idle);
    tray.set_status("uploading");
    EXPECT_NE(tray.picture(), idle);
    ICONINFO info{};
    // GetIconInfo makes new bitmaps for the colour and the mask and leaves them to the caller,
    // which is why both are deleted below.
    ASSERT_TRUE(GetIconInfo(tray.picture(), &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmBitsPixel, 32) << "the picture keeps its alpha";
    EXPECT_EQ(colour.bmWidth, GetSystemMetrics(SM_CXSMICON));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // A missing file gives the grey stand-in, not an error.
    tray.update_icon("Z:\\no\\such\\icon.png");
    EXPECT_NE(tray.picture(), nullptr);
}

TEST_F(WindowsTrayTest, CallsFromAnotherThreadAreCarriedOutOnTheTrayThread) {
    tray.create_tray_icon(icon_file("icon_idle.png"), "Vorsel Quibex", {command("Exit")});
    const HICON idle = tray.picture();
    std::thread other([&] {
        tray.update_tooltip("from another thread");
        tray.set_status("uploading");
        tray.update_menu({command("Start Upload"), command("Exit")});
    });
    // This thread does not pump messages while it waits. A tray call that waited for the tray's
    // thread to answer would hang here, so the join also shows that the three calls merely queue
    // their work.
    other.join();
    // Nothing happens until the tray's thread runs its messages.
    EXPECT_TRUE(tray.tooltip() == L"Vorsel Quibex");
    MenuLayout layout;
    // The condition itself runs on the tray's thread, between batches of messages, so it may build
    // a menu. All three changes have to be visible together: the text, the picture and the menu of
    // two items instead of one.
    ASSERT_TRUE(pump_until([&] {
        return tray.tooltip() == L"from another thread" && tray.picture() != idle &&
               GetMenuItemCount(tray.build_menu(layout).get()) == 2;
    }));
}

TEST_F(WindowsTrayTest, IconIsAddedAgainWhenTheTaskbarIsCreatedAgain) {
    tray.create_tray_icon(icon_file("icon_idle.png"), "Vorsel Quibex", {});
    // A restarted Explorer knows no icon of ours.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = tray.window();
    data.uID = WindowsTrayManager::ICON_ID;
    // Deletes the icon behind the tray's back, so the tray still believes that it has one. The
    // assertion after it makes sure the later success comes from the message and not from an icon
    // that never left.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    ASSERT_FALSE(icon_present(tray.window(), WindowsTrayManager::ICON_ID));
    // Registering the same name gives the same message number everywhere in the session, so this
    // matches what the shell broadcasts. SendMessageW to a window of the own thread calls its
    // procedure directly, so the icon can be checked at once without pumping.
    SendMessageW(tray.window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(icon_present(tray.window(), WindowsTrayManager::ICON_ID));
}

TEST_F(WindowsTrayTest, AnotherProgramClosesTheTrayThroughItsFindableWindow) {
    tray.create_tray_icon(icon_file("icon_idle.png"), "Vorsel Quibex", {command("Exit")});
    // The setup program finds the tray by its window class and asks it to close.
    HWND found = FindWindowW(L"VorselQuibex", nullptr);
    // The search goes by class alone and takes any title, so a tray of the same class left open on
    // the desktop could be found instead.
    ASSERT_EQ(found, tray.window());
    // Only queued here; the message is handled once run() takes it from the queue.
    PostMessageW(found, WM_CLOSE, 0, 0);
    tray.run();  // returns only when the close ended the loop
    EXPECT_FALSE(icon_present(tray.window(), WindowsTrayManager::ICON_ID));
    EXPECT_TRUE(ran.empty()) << "no menu action (Exit signs out) runs for it";
}

// A second "Sign In" while the sign-in window is open: the tray, which the user just clicked,
// hands the foreground to the window child.
TEST(WindowChild, BringToFrontHandsTheForegroundToTheChildsWindow) {
    auto control = PlatformFactory::create_process_control();
    auto child = control->start(platform::executable_path().parent_path() / "quibex-test-child.exe",
                                {"window", "30"});
    HWND child_window = nullptr;
    ASSERT_TRUE(pump_until(
        [&] {
            // The window exists a moment before it is shown, so the wait asks for both.
            // FindWindowW is repeated on each round because the child process needs time to start.
            child_window = FindWindowW(L"QuibexTestChild", nullptr);
            return child_window != nullptr && IsWindowVisible(child_window);
        },
        std::chrono::seconds(20)));
    // Windows lets a process pass on the foreground when it holds it itself. This window puts the
    // test in the position of a tray that was just clicked.
    HWND ours = CreateWindowExW(0, L"STATIC", L"ours", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                200, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(ours);
    // Without this wait the final check could pass because the child had been in front from the
    // start.
    ASSERT_TRUE(pump_until([&] { return GetForegroundWindow() == ours; }));
    child->bring_to_front();
    EXPECT_TRUE(pump_until([&] { return GetForegroundWindow() == child_window; }));
    child->kill();
    DestroyWindow(ours);
}

// Balloons: on the tray's icon while there is one, else on a short-lived icon of their own.
TEST(BalloonIcon, WithoutATrayANoticeIconCarriesTheBalloonAndIsRemovedAgain) {
    show_balloon("Vorsel Quibex", "Started without a tray icon");
    const HWND notice = FindWindowW(L"VorselQuibexNotice", nullptr);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(icon_present(notice, 1));
    show_balloon("Second notice", "reuses the icon");
    EXPECT_EQ(FindWindowW(L"VorselQuibexNotice", nullptr), notice) << "never a second icon";
    remove_notice_icon();
    // The icon goes at once, while the window behind it disappears only after messages have been
    // pumped. That is why the icon is probed directly and the window is waited for.
    EXPECT_FALSE(icon_present(notice, 1));
    ASSERT_TRUE(pump_until([] { return FindWindowW(L"VorselQuibexNotice", nullptr) == nullptr; }));
}

TEST(BalloonIcon, WithATrayTheBalloonGoesOnTheTraysIcon) {
    WindowsTrayManager tray;
    tray.create_tray_icon(icon_file("icon_idle.png"), "Vorsel Quibex", {});
    // Both texts are longer than the shell's fields, which hold 64 units for the title and 256 for
    // the message, terminator included. The check is only about which icon carries the balloon.
    show_balloon(std::string(100, 'T'), std::string(300, 'm'));
    // Relies on the notice window of an earlier test being gone, which is why that test waits for
    // it to disappear.
    EXPECT_EQ(FindWindowW(L"VorselQuibexNotice", nullptr), nullptr);
    tray.stop();
    // The tray's icon is taken away when the loop ends, so run() has to return before the next
    // balloon is shown.
    tray.run();
    // With the tray's icon gone a balloon needs an icon of its own again.
    show_balloon("Vorsel Quibex", "after the tray");
    EXPECT_NE(FindWindowW(L"VorselQuibexNotice", nullptr), nullptr);
    // Takes the icon out of the notification area again, since nothing else in this test does.
    remove_notice_icon();
}

}  // namespace
}  // namespace quibex
