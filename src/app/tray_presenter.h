#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/tooltip.h"
#include "app/tray_menu.h"
#include "platform/tray_manager.h"

namespace quibex {

// Shows the application's state on the tray: the menu (rebuilt whole from the facts), the hover
// text and the status icon. Nothing is drawn before the icon exists, and nothing fails: a tray
// that refuses an update is logged and keeps its last picture.
class TrayPresenter {
  public:
    struct Hooks {
        std::function<TrayMenuFacts()> facts;
        TrayMenuActions actions;
        Translate translate;
        // The scheduler's last and next upload times; empty when they cannot be read.
        std::function<std::optional<TimingInfo>()> timing;
        std::function<bool()> signed_in;
    };

    // `tray` may be empty (no tray in this run): every call is then a no-op.
    TrayPresenter(std::unique_ptr<TrayManager> tray, Hooks hooks, std::ostream& console);

    TrayManager* tray() { return tray_.get(); }
    bool icon_shown() const { return icon_created_; }

    // Puts the icon up with its menu and hover text; false without a tray.
    bool create_icon();
    std::vector<MenuItem> menu_items();
    void refresh_menu();
    void show_tooltip(TooltipForm form);
    // A hover text of its own (the progress of a run) until the next tooltip replaces it.
    void show_hover_text(const std::string& text);
    // The scheduler moved its times: the hover text shows them at once.
    void show_timing(const TimingInfo& timing);
    // "idle", "uploading" or "error". "idle" shows the resting picture of the current state
    // (waiting for the service, signed out, idle), which every menu refresh brings up to date.
    void set_status(const std::string& status);

  private:
    std::string title() const;
    void show_status(const TrayMenuFacts& facts);

    std::unique_ptr<TrayManager> tray_;
    Hooks hooks_;
    std::ostream& console_;
    std::atomic<bool> icon_created_{false};
    std::mutex status_mutex_;
    std::string requested_status_ = "idle";
    std::string shown_status_;
};

}  // namespace quibex
