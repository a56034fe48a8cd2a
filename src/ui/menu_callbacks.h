#pragma once

#include <functional>
#include <string>

namespace quibex {

// A menu action as the tray runs it: whatever the callback throws is logged with the item's
// label ("Tray menu callback error for '<label>': ...", or "Radio menu callback error ..." for
// radio items) and never reaches the toolkit's loop, so one broken item leaves the menu working.
std::function<void()> guarded_menu_callback(const std::string& label,
                                            std::function<void()> callback, bool radio = false);

}  // namespace quibex
