#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/tray_manager.h"

namespace quibex {

// One line of a native popup menu: a command (with an id), a submenu (id 0, with entries) or a
// separator (id 0).
struct MenuEntry {
    std::string label;  // as shown: "&" doubled, so the toolkit draws no mnemonic
    unsigned id = 0;
    bool radio = false;
    bool checked = false;
    bool enabled = true;
    bool is_submenu = false;
    bool is_separator = false;
    std::vector<MenuEntry> entries;
};

// A menu as a toolkit that speaks in command ids needs it: the entries in screen order, the
// commands numbered from 1 (0 means "nothing chosen") through all submenus, and the action of
// every id. Radio marks are read from their predicates when the layout is made.
struct MenuLayout {
    std::vector<MenuEntry> entries;
    std::map<unsigned, std::function<void()>> actions;

    // The action of a chosen id; an empty function for 0 or an id this layout does not know.
    std::function<void()> action_for(unsigned id) const;
};

// A predicate that throws leaves its item unmarked and is logged as
// "Radio menu state error for '<label>': <error>".
MenuLayout layout_menu(const std::vector<MenuItem>& items);

// Whether two menus have the same lines in the same places (commands, radio items, separators and
// submenus,
// the same count in each submenu), so that one can be turned into the other by changing labels,
// marks and actions alone. Same shape means the same command ids.
bool same_shape(const std::vector<MenuEntry>& a, const std::vector<MenuEntry>& b);

// A label as a menu that treats "&" as the mark of a keyboard shortcut must be given it.
std::string menu_label_text(const std::string& label);

}  // namespace quibex
