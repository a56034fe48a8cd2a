/*
 * Plays the tray for tests by keeping the menu, icon path, tooltips and statuses in fields behind
 * one mutex. create_tray_icon() must come first: until then, updates to the icon, tooltip, status
 * and menu are dropped. The readers return copies, and click() goes through find() to run the
 * action of the item that a path of labels leads to.
 */
#include "fakes/fake_tray_manager.h"

namespace quibex {

namespace {

// Walks the menu depth first and adds each parent before its children. With the prefix
// "Settings>", an item "Never" is added as "Settings>Never".
void collect(const std::vector<MenuItem>& items, const std::string& prefix,
             std::vector<std::string>& out) {
    for (const MenuItem& item : items) {
        if (item.separator)
            continue;
        // An item whose submenu is empty takes the other branch and is listed without the trailing
        // ">".
        if (!item.submenu.empty()) {
            out.push_back(prefix + item.label + ">");
            collect(item.submenu, prefix + item.label + ">", out);
        } else {
            out.push_back(prefix + item.label);
        }
    }
}

}  // namespace

MenuItem FakeTrayManager::create_menu_item(const std::string& label,
                                           std::function<void()> callback) {
    return MenuItem::plain(label, std::move(callback));
}

MenuItem FakeTrayManager::create_radio_menu_item(const std::string& label,
                                                 std::function<void()> callback,
                                                 std::function<bool()> checked) {
    return MenuItem::radio_item(label, std::move(callback), std::move(checked));
}

MenuItem FakeTrayManager::create_submenu(const std::string& label, std::vector<MenuItem> items) {
    return MenuItem::with_submenu(label, std::move(items));
}

void FakeTrayManager::create_tray_icon(const std::string& icon_path, const std::string& tooltip,
                                       std::vector<MenuItem> items) {
    std::lock_guard lock(mutex_);
    icon_path_ = icon_path;
    // The list is a history: creation adds an entry, each later update_tooltip() appends one, and
    // tooltip() reads the last.
    tooltips_.push_back(tooltip);
    items_ = std::move(items);
    created_ = true;
}

void FakeTrayManager::update_tooltip(const std::string& tooltip) {
    std::lock_guard lock(mutex_);
    if (created_)
        tooltips_.push_back(tooltip);
}

void FakeTrayManager::update_icon(const std::string& icon_path) {
    std::lock_guard lock(mutex_);
    if (created_)
        icon_path_ = icon_path;
}

void FakeTrayManager::show_notification(const std::string&, const std::string&) {}

// Returns at once instead of blocking in an event loop; stop() likewise just records that it was
// called.
void FakeTrayManager::run() {}

void FakeTrayManager::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

void FakeTrayManager::update_menu(std::vector<MenuItem> items) {
    std::lock_guard lock(mutex_);
    // A menu sent before the icon exists is neither stored nor counted. The menu given at creation
    // is stored but does not count in menu_updates() either.
    if (!created_)
        return;
    items_ = std::move(items);
    ++menu_updates_;
}

void FakeTrayManager::set_status(const std::string& status) {
    std::lock_guard lock(mutex_);
    if (created_)
        statuses_.push_back(status);
}

std::vector<std::string> FakeTrayManager::labels() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    collect(items_, "", out);
    return out;
}

std::vector<std::string> FakeTrayManager::top_labels() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const MenuItem& item : items_)
        if (!item.separator)
            out.push_back(item.label);
    return out;
}

// Goes down one level per label: for {"Settings", "Never"} it finds "Settings" in items_, then
// looks for "Never" in that item's submenu. An empty path gives nullopt.
std::optional<MenuItem> FakeTrayManager::find(const std::vector<std::string>& path) const {
    std::lock_guard lock(mutex_);
    const std::vector<MenuItem>* level = &items_;
    const MenuItem* found = nullptr;
    for (const std::string& label : path) {
        found = nullptr;
        // The loop runs to the end, so among items with the same label on one level the last one
        // is taken.
        for (const MenuItem& item : *level)
            if (item.label == label)
                found = &item;
        if (found == nullptr)
            return std::nullopt;
        // This points into items_, which the lock keeps in place until the found item has been
        // copied out.
        level = &found->submenu;
    }
    if (found == nullptr)
        return std::nullopt;
    return *found;
}

bool FakeTrayManager::click(const std::vector<std::string>& path) const {
    // find() returns a copy and has released the mutex by now, so the action may call
    // update_menu() on this tray without a deadlock, even though that replaces the item it came
    // from.
    const std::optional<MenuItem> item = find(path);
    // An item that exists but has no action also gives false.
    if (!item || !item->action)
        return false;
    item->action();
    return true;
}

std::string FakeTrayManager::tooltip() const {
    std::lock_guard lock(mutex_);
    return tooltips_.empty() ? std::string() : tooltips_.back();
}

std::vector<std::string> FakeTrayManager::tooltips() const {
    std::lock_guard lock(mutex_);
    return tooltips_;
}

std::vector<std::string> FakeTrayManager::statuses() const {
    std::lock_guard lock(mutex_);
    return statuses_;
}

std::string FakeTrayManager::icon_path() const {
    std::lock_guard lock(mutex_);
    return icon_path_;
}

bool FakeTrayManager::icon_created() const {
    std::lock_guard lock(mutex_);
    return created_;
}

bool FakeTrayManager::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

int FakeTrayManager::menu_updates() const {
    std::lock_guard lock(mutex_);
    return menu_updates_;
}

}  // namespace quibex
