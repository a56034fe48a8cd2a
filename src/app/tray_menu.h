#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/upload_progress.h"
#include "platform/tray_manager.h"

namespace quibex {

// What the tray menu shows, read from the application when the menu is (re)built.
struct TrayMenuFacts {
    bool reachable = false;
    bool signed_in = false;
    int failed_files = 0;
    bool ftps_folder = false;
    // "Check for Updates" is offered (Windows, with an update client), and whether an update
    // waits for "Download Update".
    bool update_check = false;
    bool update_pending = false;
    // Empty: this platform cannot start us with the session.
    std::optional<bool> autostart;
    std::optional<bool> schedule_enabled;
    // The signed-in address, when known, and the run under way, for the status line.
    std::string account;
    std::optional<UploadProgress> upload;
};

// What each menu entry does.
struct TrayMenuActions {
    std::function<void()> refresh_app;
    std::function<void()> sign_in;
    std::function<void()> start_upload;
    std::function<void()> retry_failed;
    // "upload", "backup", "failed", "unsupported" or "ftps".
    std::function<void(const std::string&)> open_location;
    std::function<void()> check_updates;
    std::function<void()> download_update;
    std::function<void()> toggle_autostart;
    std::function<void()> toggle_schedule;
    // The reminder interval chosen ("5m", ...) and the one in force, read when the menu is drawn.
    std::function<void(const std::string&)> set_reminder;
    std::function<std::string()> reminder_interval;
    std::function<void()> sign_out;
    std::function<void()> exit;
};

// The picture the tray rests at when nothing runs and nothing failed: "waiting" while the
// service cannot be reached, "signed_out" while nobody is signed in, else "idle".
std::string resting_tray_status(const TrayMenuFacts& facts);

using Translate = std::function<std::string(const std::string& key, const std::string& fallback)>;

// The menu in screen order, its items made by `tray` (which guards their actions).
std::vector<MenuItem> build_tray_menu(TrayManager& tray, const TrayMenuFacts& facts,
                                      const TrayMenuActions& actions, const Translate& translate);

}  // namespace quibex
