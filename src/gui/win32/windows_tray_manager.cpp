#include "gui/win32/windows_tray_manager.h"

#include <shellapi.h>
#include <windowsx.h>

#include <mutex>
#include <stdexcept>

#include "common/exit_hooks.h"
#include "common/path_text.h"
#include "common/utf16_cut.h"
#include "logging/log.h"
#include "notifications/notification_service.h"
#include "notifications/windows/balloon_icon.h"
#include "platform/runtime_layout.h"
#include "platform/windows/wide_text.h"
#include "ui/menu_callbacks.h"
#include "ui/tray_status.h"

namespace quibex {

namespace {

// The icon's internal name: the class and the title of its hidden window.
constexpr wchar_t TRAY_WINDOW_NAME[] = L"VorselQuibex";
constexpr UINT TRAY_CALLBACK = WM_APP + 1;
constexpr UINT RUN_QUEUE = WM_APP + 2;

void register_window_class(WNDPROC procedure) {
    static std::once_flag once;
    std::call_once(once, [procedure] {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = TRAY_WINDOW_NAME;
        if (RegisterClassW(&window_class) == 0)
            throw std::runtime_error("RegisterClassW failed (error " +
                                     std::to_string(GetLastError()) + ")");
    });
}

std::wstring tooltip_text(const std::string& text) {
    std::wstring wide = platform::widen(cut_to_utf16(text, TOOLTIP_MAX_UTF16));
    // A broken sequence may widen differently from how it was counted; the field is fixed.
    if (wide.size() > TOOLTIP_MAX_UTF16)
        wide.resize(TOOLTIP_MAX_UTF16);
    return wide;
}

}  // namespace

WindowsTrayManager::WindowsTrayManager() {
    register_window_class(&WindowsTrayManager::window_proc);
    taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    thread_id_ = GetCurrentThreadId();
    // A hidden top-level window, not a message-only one: those never get the shell's
    // "TaskbarCreated" broadcast.
    window_ = CreateWindowExW(0, TRAY_WINDOW_NAME, TRAY_WINDOW_NAME, WS_OVERLAPPED, 0, 0, 0, 0,
                              nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr)
        throw std::runtime_error("the tray's window cannot be created (error " +
                                 std::to_string(GetLastError()) + ")");
    // A start with the session may come before Explorer: the icon then follows its
    // "TaskbarCreated" broadcast.
    if (FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr)
        log::info("Notification area found");
    else
        log::info("No taskbar yet; the tray icon is added when it appears");
}

WindowsTrayManager::~WindowsTrayManager() {
    remove_icon();
    DestroyWindow(window_);
}

LRESULT CALLBACK WindowsTrayManager::window_proc(HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WindowsTrayManager*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->window_ != window)
        return DefWindowProcW(window, message, wparam, lparam);
    // Nothing may unwind through the system's frames that called us.
    try {
        return self->handle(message, wparam, lparam);
    } catch (const std::exception& e) {
        log::error("Tray window error: {}", e.what());
    } catch (...) {
        log::error("Tray window error: {}", "unknown error");
    }
    return 0;
}

LRESULT WindowsTrayManager::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == RUN_QUEUE) {
        queue_.run_all();
        return 0;
    }
    if (message == TRAY_CALLBACK) {
        // Version 4 puts the event in the low word and the anchor point in wparam; the old
        // protocol sends the plain mouse message.
        const UINT event = version4_ ? LOWORD(lparam) : static_cast<UINT>(lparam);
        const bool open =
            version4_ ? (event == WM_CONTEXTMENU || event == NIN_SELECT || event == NIN_KEYSELECT)
                      : (event == WM_RBUTTONUP || event == WM_LBUTTONUP);
        if (open) {
            POINT at{};
            if (version4_)
                at = {GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)};
            else
                GetCursorPos(&at);
            show_menu(at);
        }
        return 0;
    }
    if (message == WM_CLOSE) {
        // Another program asks the tray to end: the setup program before it replaces our files,
        // or a tool closing the user's programs. The tray ends as at a system shutdown: the
        // session stays signed in and the next start carries on.
        log::info("Asked to close by another program; stopping without signing out");
        stopped_ = true;
        remove_icon();
        PostQuitMessage(0);
        return 0;
    }
    if (message == taskbar_created_ && taskbar_created_ != 0) {
        // Explorer started again (or for the first time after us): its new notification area
        // knows nothing of our icon.
        if (created_ && !stopped_) {
            icon_added_ = false;
            if (add_icon())
                log::info("Taskbar re-created; tray icon added again");
        }
        // Notices the old (or not yet started) taskbar could not take go out now.
        get_notification_service().retry_held();
        return 0;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

void WindowsTrayManager::on_tray_thread(std::function<void()> work, bool always_queue) {
    if (!always_queue && GetCurrentThreadId() == thread_id_) {
        work();
        return;
    }
    // One wake-up per batch: the window runs everything queued until then.
    if (queue_.push(std::move(work)))
        PostMessageW(window_, RUN_QUEUE, 0, 0);
}

bool WindowsTrayManager::add_icon() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = ICON_ID;
    data.uFlags = NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP | (picture_ ? NIF_ICON : 0);
    data.uCallbackMessage = TRAY_CALLBACK;
    data.hIcon = picture_.get();
    tooltip_.copy(data.szTip, tooltip_.size());
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
        // Still there from before (a "TaskbarCreated" that found the old area alive).
        if (!Shell_NotifyIconW(NIM_MODIFY, &data)) {
            log::warning(
                "The notification area refused the tray icon (error {}); it is added when the "
                "taskbar appears",
                GetLastError());
            return false;
        }
    }
    data.uVersion = NOTIFYICON_VERSION_4;
    version4_ = Shell_NotifyIconW(NIM_SETVERSION, &data) != FALSE;
    icon_added_ = true;
    attach_balloon_icon(window_, ICON_ID);
    return true;
}

void WindowsTrayManager::remove_icon() {
    if (!icon_added_)
        return;
    detach_balloon_icon();
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = ICON_ID;
    Shell_NotifyIconW(NIM_DELETE, &data);
    icon_added_ = false;
}

bool WindowsTrayManager::modify_icon(UINT flags) {
    if (!icon_added_)
        return false;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = ICON_ID;
    data.uFlags = flags;
    if (flags & NIF_TIP) {
        data.uFlags |= NIF_SHOWTIP;
        tooltip_.copy(data.szTip, tooltip_.size());
    }
    data.hIcon = picture_.get();
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

MenuItem WindowsTrayManager::create_menu_item(const std::string& label,
                                              std::function<void()> callback) {
    return guarded_menu_item(label, std::move(callback));
}

MenuItem WindowsTrayManager::create_radio_menu_item(const std::string& label,
                                                    std::function<void()> callback,
                                                    std::function<bool()> checked) {
    return guarded_radio_menu_item(label, std::move(callback), std::move(checked));
}

MenuItem WindowsTrayManager::create_submenu(const std::string& label, std::vector<MenuItem> items) {
    return submenu_item(label, std::move(items));
}

MenuHandle WindowsTrayManager::build_menu(MenuLayout& layout) const {
    layout = layout_menu(menu_items_);
    return build_popup_menu(layout.entries);
}

void WindowsTrayManager::create_tray_icon(const std::string& icon_path, const std::string& tooltip,
                                          std::vector<MenuItem> items) {
    on_tray_thread([this, icon_path, tooltip, items = std::move(items)]() mutable {
        icon_path_ = icon_path;
        picture_ = load_notification_icon(utf8_path(icon_path));
        menu_items_ = std::move(items);
        try {
            // Built once here so that a menu that cannot be built is known at once; the menu
            // itself is built afresh every time it opens.
            MenuLayout layout;
            build_menu(layout);
        } catch (const std::exception& e) {
            log::error("Failed creating tray menu: {}", e.what());
            menu_items_.clear();
        }
        tooltip_ = tooltip_text(tooltip);
        created_ = true;
        add_icon();
        // The icon must not outlive a process that ends at once (the signal path).
        add_exit_hook([window = window_] {
            NOTIFYICONDATAW data{};
            data.cbSize = sizeof data;
            data.hWnd = window;
            data.uID = ICON_ID;
            Shell_NotifyIconW(NIM_DELETE, &data);
        });
        log::info("Windows tray icon created");
    });
}

void WindowsTrayManager::update_tooltip(const std::string& tooltip) {
    if (!created_)
        return;
    on_tray_thread([this, tooltip] {
        if (stopped_)
            return;
        tooltip_ = tooltip_text(tooltip);
        modify_icon(NIF_TIP);
        log::debug("Tooltip/title updated to: {}", tooltip);
    });
}

void WindowsTrayManager::update_icon(const std::string& icon_path) {
    if (!created_)
        return;
    on_tray_thread([this, icon_path] {
        if (stopped_)
            return;
        try {
            picture_ = load_notification_icon(utf8_path(icon_path));
            icon_path_ = icon_path;
            modify_icon(NIF_ICON);
        } catch (const std::exception& e) {
            log::error("Icon update failed: {}", e.what());
        }
    });
}

void WindowsTrayManager::set_status(const std::string& status) {
    if (!created_)
        return;
    on_tray_thread([this, status] {
        try {
            if (const auto file = tray_status_icon(status))
                update_icon(path_utf8(icon_image_file(*file)));
        } catch (const std::exception& e) {
            log::error("Failed setting status '{}': {}", status, e.what());
        }
    });
}

void WindowsTrayManager::show_notification(const std::string& title, const std::string& message) {
    get_notification_service().show_notification(title, message);
}

void WindowsTrayManager::update_menu(std::vector<MenuItem> items) {
    if (!created_) {
        log::debug("update_menu called before icon initialized");
        return;
    }
    on_tray_thread(
        [this, items = std::move(items)]() mutable {
            try {
                MenuLayout layout;
                std::swap(menu_items_, items);
                try {
                    build_menu(layout);
                } catch (...) {
                    std::swap(menu_items_, items);
                    throw;
                }
            } catch (const std::exception& e) {
                log::error("Failed to update menu: {}", e.what());
            }
        },
        true);
}

void WindowsTrayManager::show_menu(POINT at) {
    if (menu_open_ || stopped_)
        return;
    // The open menu keeps the actions it was built with, whatever update_menu does meanwhile.
    MenuLayout layout;
    MenuHandle menu = build_menu(layout);
    menu_open_ = true;
    // Without the foreground the menu would stay open when the user clicks elsewhere, and the
    // message after it lets a second click on the icon open it again (a known shell quirk).
    SetForegroundWindow(window_);
    UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON;
    flags |= GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    const auto chosen =
        static_cast<unsigned>(TrackPopupMenuEx(menu.get(), flags, at.x, at.y, window_, nullptr));
    PostMessageW(window_, WM_NULL, 0, 0);
    menu_open_ = false;
    menu.reset();
    if (const auto action = layout.action_for(chosen))
        action();
}

void WindowsTrayManager::run() {
    if (!created_) {
        log::error("Tray icon not initialized; cannot run");
        return;
    }
    log::info("Starting Windows tray icon loop");
    MSG msg;
    BOOL result;
    while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (result < 0)
        log::error("Tray icon loop crashed: GetMessageW failed (error {})", GetLastError());
}

void WindowsTrayManager::stop() {
    on_tray_thread(
        [this] {
            stopped_ = true;
            remove_icon();
            PostQuitMessage(0);
        },
        true);
}

}  // namespace quibex
