#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quibex {

// One entry of the tray's context menu. Built by the tray, handed back to it in lists whose
// order is the on-screen order.
struct MenuItem {
    std::string label;
    std::function<void()> action;
    // Radio items are drawn with a mark while this predicate holds.
    std::function<bool()> checked;
    bool radio = false;
    std::vector<MenuItem> submenu;
    // A line that only tells (the status line): drawn greyed, never chosen.
    bool enabled = true;
    // A dividing line between groups of items; it has no label and does nothing.
    bool separator = false;

    static MenuItem plain(std::string label, std::function<void()> action) {
        MenuItem item;
        item.label = std::move(label);
        item.action = std::move(action);
        return item;
    }
    static MenuItem radio_item(std::string label, std::function<void()> action,
                               std::function<bool()> checked) {
        MenuItem item = plain(std::move(label), std::move(action));
        item.checked = std::move(checked);
        item.radio = true;
        return item;
    }
    static MenuItem separator_line() {
        MenuItem item;
        item.separator = true;
        item.enabled = false;
        return item;
    }
    static MenuItem with_submenu(std::string label, std::vector<MenuItem> items) {
        MenuItem item;
        item.label = std::move(label);
        item.submenu = std::move(items);
        return item;
    }
};

class TrayManager {
  public:
    virtual ~TrayManager() = default;

    virtual MenuItem create_menu_item(const std::string& label, std::function<void()> callback) = 0;
    // Trays that cannot draw radio marks fall back to a plain item.
    virtual MenuItem create_radio_menu_item(const std::string& label,
                                            std::function<void()> callback,
                                            std::function<bool()> checked) {
        (void)checked;
        return create_menu_item(label, std::move(callback));
    }
    virtual MenuItem create_submenu(const std::string& label, std::vector<MenuItem> items) = 0;
    virtual void create_tray_icon(const std::string& icon_path, const std::string& tooltip,
                                  std::vector<MenuItem> items) = 0;
    virtual void update_tooltip(const std::string& tooltip) = 0;
    virtual void update_icon(const std::string& icon_path) = 0;
    virtual void show_notification(const std::string& title, const std::string& message) = 0;
    virtual void run() = 0;
    virtual void stop() = 0;
    virtual void update_menu(std::vector<MenuItem> items) = 0;
    virtual void set_status(const std::string& status) = 0;
};

}  // namespace quibex
