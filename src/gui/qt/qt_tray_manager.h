#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray_manager.h"
#include "ui/menu_layout.h"

class QMenu;
class QObject;
class QSystemTrayIcon;

namespace quibex {

class StatusNotifierItem;

// The tray on Qt Widgets. The menu, the picture and the hover text belong to the GUI thread:
// calls from other threads are queued to it, and menu actions run on it.
class QtTrayManager final : public TrayManager {
  public:
    QtTrayManager();
    ~QtTrayManager() override;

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

  private:
    // Runs `work` on the GUI thread: queued from other threads, and also from the GUI thread
    // when `always_queue` (a menu must not be replaced inside its own action).
    void on_gui_thread(std::function<void()> work, bool always_queue = false);
    void install_menu(std::vector<MenuItem> items);
    // Makes the icon from the current picture, hover text and menu (once a panel is there).
    void show_icon();
    void show_item_status(const std::string& status);

    QObject* host_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
    // Our own item in place of Qt's on a StatusNotifierItem desktop; empty elsewhere.
    std::unique_ptr<StatusNotifierItem> item_;
    // The last status set, for an item made later (a panel that starts after us).
    std::string status_;
    // One menu for the life of the icon; its entries are replaced in place.
    QMenu* menu_ = nullptr;
    // The current entries' actions and radio groups, and their submenus.
    QObject* entries_ = nullptr;
    std::vector<QMenu*> submenus_;
    // What the menu shows: its entries and the action of every command id.
    MenuLayout layout_;
    std::optional<std::vector<MenuItem>> pending_items_;
    std::string icon_path_;
    std::string tooltip_;
};

}  // namespace quibex
