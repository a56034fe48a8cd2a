/*
 * Builds tray menu items and wraps each command's callback so that what it throws ends in the log.
 * Both command builders go through the same wrapper, which holds its own copy of the label; a
 * submenu item gets no action at all.
 */
#include "ui/menu_callbacks.h"

#include "logging/log.h"

namespace quibex {

std::function<void()> guarded_menu_callback(const std::string& label,
                                            std::function<void()> callback, bool radio) {
    return [label, radio, callback = std::move(callback)] {
        // The wrapper itself is never empty, even around an empty callback, so testing the action
        // does not tell whether the item does anything.
        if (!callback)
            return;
        const char* kind = radio ? "Radio" : "Tray";
        try {
            callback();
        } catch (const std::exception& e) {
            log::error("{} menu callback error for '{}': {}", kind, label, e.what());
        } catch (...) {
            log::error("{} menu callback error for '{}': {}", kind, label, "unknown error");
        }
    };
}

MenuItem guarded_menu_item(const std::string& label, std::function<void()> callback) {
    MenuItem item;
    item.label = label;
    item.action = guarded_menu_callback(label, std::move(callback));
    return item;
}

MenuItem guarded_radio_menu_item(const std::string& label, std::function<void()> callback,
                                 std::function<bool()> checked) {
    MenuItem item;
    item.label = label;
    item.action = guarded_menu_callback(label, std::move(callback), true);
    // The predicate goes in unwrapped: layout_menu() catches what it throws when it reads the
    // mark.
    item.checked = std::move(checked);
    item.radio = true;
    return item;
}

MenuItem submenu_item(const std::string& label, std::vector<MenuItem> items) {
    MenuItem item;
    item.label = label;
    item.submenu = std::move(items);
    return item;
}

}  // namespace quibex
