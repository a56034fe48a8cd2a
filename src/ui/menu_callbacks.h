#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/tray_manager.h"

namespace quibex {

// A menu action as the tray runs it: whatever the callback throws is logged with the item's
// label ("Tray menu callback error for '<label>': ...", or "Radio menu callback error ..." for
// radio items) and never reaches the toolkit's loop, so one broken item leaves the menu working.
std::function<void()> guarded_menu_callback(const std::string& label,
                                            std::function<void()> callback, bool radio = false);

// The items of a toolkit tray, their actions guarded as above.
MenuItem guarded_menu_item(const std::string& label, std::function<void()> callback);
MenuItem guarded_radio_menu_item(const std::string& label, std::function<void()> callback,
                                 std::function<bool()> checked);
MenuItem submenu_item(const std::string& label, std::vector<MenuItem> items);

}  // namespace quibex
