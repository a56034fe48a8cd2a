#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "gui/win32/popup_menu.h"
#include "image/windows/icon_handle.h"
#include "platform/tray_manager.h"
#include "ui/task_queue.h"

namespace quibex {

// The tray on the Windows notification area (Shell_NotifyIconW), with a hidden window of its
// own that receives the icon's mouse messages and the shell's "TaskbarCreated" broadcast.
// The thread that constructs it is the tray's thread: it owns the window, must be the one that
// calls run(), and carries out every update. Calls from other threads are queued to it.
class WindowsTrayManager final : public TrayManager {
  public:
    // Throws std::runtime_error when the window cannot be created (no desktop).
    WindowsTrayManager();
    ~WindowsTrayManager() override;
    WindowsTrayManager(const WindowsTrayManager&) = delete;
    WindowsTrayManager& operator=(const WindowsTrayManager&) = delete;

    MenuItem create_menu_item(const std::string& label, std::function<void()> callback) override;
    MenuItem create_radio_menu_item(const std::string& label, std::function<void()> callback,
                                    std::function<bool()> checked) override;
    MenuItem create_submenu(const std::string& label, std::vector<MenuItem> items) override;
    void create_tray_icon(const std::string& icon_path, const std::string& tooltip,
                          std::vector<MenuItem> items) override;
    void update_tooltip(const std::string& tooltip) override;
    void update_icon(const std::string& icon_path) override;
    void show_notification(const std::string& title, const std::string& message) override;
    void run() override;
    void stop() override;
    void update_menu(std::vector<MenuItem> items) override;
    void set_status(const std::string& status) override;

    // What the notification area was last given, for tests; read on the tray's thread.
    HWND window() const { return window_; }
    static constexpr UINT ICON_ID = 1;
    const std::wstring& tooltip() const { return tooltip_; }
    HICON picture() const { return picture_.get(); }
    // The context menu as it would open now, with the actions of its ids.
    MenuHandle build_menu(MenuLayout& layout) const;

  private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    // Runs `work` on the tray's thread: at once when called there (unless `always_queue`: a
    // menu must not be replaced inside its own action), otherwise queued.
    void on_tray_thread(std::function<void()> work, bool always_queue = false);
    bool add_icon();
    void remove_icon();
    bool modify_icon(UINT flags);
    void show_menu(POINT at);

    HWND window_ = nullptr;
    DWORD thread_id_ = 0;
    UINT taskbar_created_ = 0;
    TaskQueue queue_;
    // Set once create_tray_icon has been called; updates before that change nothing.
    std::atomic<bool> created_{false};
    // Tray thread only.
    bool icon_added_ = false;
    bool stopped_ = false;
    bool version4_ = false;
    bool menu_open_ = false;
    std::vector<MenuItem> menu_items_;
    std::string icon_path_;
    std::wstring tooltip_;
    IconHandle picture_;
};

}  // namespace quibex
