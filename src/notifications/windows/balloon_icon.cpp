#include "notifications/windows/balloon_icon.h"

#include <shellapi.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/exit_hooks.h"
#include "common/path_text.h"
#include "common/utf16_cut.h"
#include "image/windows/icon_handle.h"
#include "logging/log.h"
#include "platform/runtime_layout.h"
#include "platform/windows/wide_text.h"

namespace quibex {

namespace {

constexpr UINT NOTICE_ICON_ID = 1;
constexpr UINT NOTICE_CALLBACK = WM_APP + 1;
constexpr UINT NOTICE_EXTEND = WM_APP + 2;
constexpr UINT_PTR NOTICE_TIMER = 1;
// How long our own icon stays when the shell never says that its balloon is over (a toast
// that went to the notification centre, or a shell that sends no balloon messages).
constexpr UINT NOTICE_LIFETIME_MS = 15000;
// How long a caller waits for the notice thread to put its icon up.
constexpr auto NOTICE_START_WAIT = std::chrono::seconds(10);
constexpr wchar_t NOTICE_WINDOW_CLASS[] = L"VorselQuibexNotice";

template <std::size_t N>
void copy_field(wchar_t (&field)[N], const std::string& utf8, std::size_t max_units) {
    const std::wstring wide = platform::widen(cut_to_utf16(utf8, max_units));
    const std::size_t length = wide.size() < N - 1 ? wide.size() : N - 1;
    wide.copy(field, length);
    field[length] = L'\0';
}

void set_balloon(NOTIFYICONDATAW& data, const std::string& title, const std::string& message,
                 NoticeLevel level) {
    data.uFlags |= NIF_INFO;
    copy_field(data.szInfoTitle, title, BALLOON_TITLE_MAX_UTF16);
    copy_field(data.szInfo, message, BALLOON_TEXT_MAX_UTF16);
    // No NIIF_NOSOUND: the shell's notification sound once.
    data.dwInfoFlags = balloon_info_flags(level);
}

NOTIFYICONDATAW icon_data(HWND window, UINT id) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    return data;
}

std::string last_error_text(const char* what) {
    return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

// All state below is guarded by g_mutex. The balloon calls happen under it too, so that an
// icon is never modified while its owner deletes it.
std::mutex g_mutex;
HWND g_tray_window = nullptr;
UINT g_tray_id = 0;
// Our own notice icon while it exists.
HWND g_notice_window = nullptr;

// Deletes our notice icon; g_mutex held.
void delete_notice_icon_locked() {
    if (g_notice_window == nullptr)
        return;
    NOTIFYICONDATAW data = icon_data(g_notice_window, NOTICE_ICON_ID);
    Shell_NotifyIconW(NIM_DELETE, &data);
    g_notice_window = nullptr;
}

// Ends the notice thread of `window`, its icon first: a notice that comes after this finds no
// icon and starts a new one instead of putting its balloon on an icon about to go.
void end_notice(HWND window) {
    {
        // Also when the caller gave up waiting for this icon and never took it up.
        std::lock_guard lock(g_mutex);
        NOTIFYICONDATAW data = icon_data(window, NOTICE_ICON_ID);
        Shell_NotifyIconW(NIM_DELETE, &data);
        if (g_notice_window == window)
            g_notice_window = nullptr;
    }
    PostQuitMessage(0);
}

// When the last balloon was put up on this thread's icon. The end of a balloon that another
// replaced a moment ago may still be on its way and must not take the new one down.
thread_local ULONGLONG t_last_balloon = 0;
constexpr ULONGLONG REPLACED_BALLOON_GRACE_MS = 1000;

LRESULT CALLBACK notice_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case NOTICE_CALLBACK:
            if (const UINT event = LOWORD(lparam);
                (event == NIN_BALLOONTIMEOUT || event == NIN_BALLOONUSERCLICK) &&
                GetTickCount64() - t_last_balloon >= REPLACED_BALLOON_GRACE_MS)
                end_notice(window);
            return 0;
        case NOTICE_EXTEND:
            t_last_balloon = GetTickCount64();
            SetTimer(window, NOTICE_TIMER, NOTICE_LIFETIME_MS, nullptr);
            return 0;
        case WM_TIMER:
            if (wparam == NOTICE_TIMER)
                end_notice(window);
            return 0;
        case WM_CLOSE:
            end_notice(window);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

void register_notice_class() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = notice_window_proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = NOTICE_WINDOW_CLASS;
        RegisterClassW(&window_class);
    });
}

struct NoticeStart {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    HWND window = nullptr;
    std::string error;
};

// The thread of our own notice icon: its window, the icon with the first balloon, and a
// message loop until the balloon is over. The icon and the window end with the thread.
void notice_thread(std::shared_ptr<NoticeStart> start, std::string title, std::string message,
                   NoticeLevel level) {
    auto report = [&](HWND window, std::string error) {
        std::lock_guard lock(start->mutex);
        start->window = window;
        start->error = std::move(error);
        start->finished = true;
        start->done.notify_all();
    };
    register_notice_class();
    HWND window = CreateWindowExW(0, NOTICE_WINDOW_CLASS, L"VorselQuibex", WS_OVERLAPPED, 0, 0, 0,
                                  0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        report(nullptr, last_error_text("CreateWindowExW"));
        return;
    }
    NOTIFYICONDATAW data = icon_data(window, NOTICE_ICON_ID);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = NOTICE_CALLBACK;
    IconHandle picture;
    try {
        picture = load_notification_icon(icon_image_file("icon_idle.png"));
        data.hIcon = picture.get();
    } catch (const std::exception& e) {
        log::debug("Notice icon without picture: {}", e.what());
        data.uFlags &= ~static_cast<UINT>(NIF_ICON);
    }
    copy_field(data.szTip, "Vorsel Quibex", TOOLTIP_MAX_UTF16);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
        const std::string error = last_error_text("Adding the notice icon");
        DestroyWindow(window);
        report(nullptr, error);
        return;
    }
    // Version 4: the shell reports the end of the balloon (NIN_BALLOONTIMEOUT and the like).
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    NOTIFYICONDATAW balloon = icon_data(window, NOTICE_ICON_ID);
    set_balloon(balloon, title, message, level);
    if (!Shell_NotifyIconW(NIM_MODIFY, &balloon)) {
        const std::string error = last_error_text("Showing the balloon");
        Shell_NotifyIconW(NIM_DELETE, &data);
        DestroyWindow(window);
        report(nullptr, error);
        return;
    }
    t_last_balloon = GetTickCount64();
    SetTimer(window, NOTICE_TIMER, NOTICE_LIFETIME_MS, nullptr);
    report(window, {});

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DestroyWindow(window);
}

// Puts a balloon up on our own icon; g_mutex held.
void show_on_notice_icon_locked(const std::string& title, const std::string& message,
                                NoticeLevel level) {
    if (g_notice_window != nullptr) {
        NOTIFYICONDATAW data = icon_data(g_notice_window, NOTICE_ICON_ID);
        set_balloon(data, title, message, level);
        if (!Shell_NotifyIconW(NIM_MODIFY, &data))
            throw std::runtime_error(last_error_text("Showing the balloon"));
        PostMessageW(g_notice_window, NOTICE_EXTEND, 0, 0);
        return;
    }
    static std::once_flag hook_once;
    std::call_once(hook_once, [] { add_exit_hook(remove_notice_icon); });
    auto start = std::make_shared<NoticeStart>();
    std::thread(notice_thread, start, title, message, level).detach();
    std::unique_lock lock(start->mutex);
    if (!start->done.wait_for(lock, NOTICE_START_WAIT, [&] { return start->finished; }))
        throw std::runtime_error("the notice icon did not appear in time");
    if (start->window == nullptr)
        throw std::runtime_error(start->error);
    g_notice_window = start->window;
}

}  // namespace

void attach_balloon_icon(HWND window, UINT id) {
    std::lock_guard lock(g_mutex);
    g_tray_window = window;
    g_tray_id = id;
}

void detach_balloon_icon() {
    std::lock_guard lock(g_mutex);
    g_tray_window = nullptr;
    g_tray_id = 0;
}

DWORD balloon_info_flags(NoticeLevel level) {
    // Information keeps the shell's default picture: the program's own icon on the toast.
    return for_level<DWORD>(level, NIIF_NONE, NIIF_WARNING, NIIF_ERROR);
}

void show_balloon(const std::string& title, const std::string& message, NoticeLevel level) {
    std::lock_guard lock(g_mutex);
    if (g_tray_window == nullptr) {
        show_on_notice_icon_locked(title, message, level);
        return;
    }
    NOTIFYICONDATAW data = icon_data(g_tray_window, g_tray_id);
    set_balloon(data, title, message, level);
    if (!Shell_NotifyIconW(NIM_MODIFY, &data))
        throw std::runtime_error(last_error_text("Showing the balloon on the tray icon"));
}

void remove_notice_icon() {
    std::lock_guard lock(g_mutex);
    const HWND window = g_notice_window;
    delete_notice_icon_locked();
    if (window != nullptr)
        PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace quibex
