#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray_manager.h"

namespace quibex {

// A tray that draws nothing: it keeps what it was given so a test can read the menu, the hover
// text and the status, and run the items' actions as a click would.
class FakeTrayManager final : public TrayManager {
  public:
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

    // The current menu's labels, separators left out; a submenu shows as "Label>" followed by
    // "Label>Child" entries.
    std::vector<std::string> labels() const;
    std::vector<std::string> top_labels() const;
    // The item at a path of labels ("Settings", "Sign-In Reminder", "Never"); nothing if absent.
    std::optional<MenuItem> find(const std::vector<std::string>& path) const;
    // Runs the item's action as a click would; false when there is no such item.
    bool click(const std::vector<std::string>& path) const;

    std::string tooltip() const;
    std::vector<std::string> tooltips() const;
    std::vector<std::string> statuses() const;
    std::string icon_path() const;
    bool icon_created() const;
    bool stopped() const;
    int menu_updates() const;

  private:
    mutable std::mutex mutex_;
    std::vector<MenuItem> items_;
    std::vector<std::string> tooltips_;
    std::vector<std::string> statuses_;
    std::string icon_path_;
    bool created_ = false;
    bool stopped_ = false;
    int menu_updates_ = 0;
};

}  // namespace quibex
