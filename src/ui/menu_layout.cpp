/*
 * Turns a tree of menu items into entries with command ids and a map from each id to its action.
 * The walk is depth first, and one counter and one layout are passed by reference through all
 * levels, so ids stay unique across submenus. A chosen id comes back through action_for().
 */
#include "ui/menu_layout.h"

#include "logging/log.h"

namespace quibex {

namespace {

// An item without a predicate is unmarked. Catching here lets the rest of the menu still be laid
// out.
bool read_mark(const MenuItem& item) {
    try {
        return item.checked && item.checked();
    } catch (const std::exception& e) {
        log::error("Radio menu state error for '{}': {}", item.label, e.what());
    } catch (...) {
        log::error("Radio menu state error for '{}': {}", item.label, "unknown error");
    }
    return false;
}

std::vector<MenuEntry> lay_out(const std::vector<MenuItem>& items, MenuLayout& layout,
                               unsigned& next_id) {
    std::vector<MenuEntry> entries;
    entries.reserve(items.size());
    for (const MenuItem& item : items) {
        MenuEntry entry;
        entry.label = menu_label_text(item.label);
        // The order of the cases matters: a separator drops any submenu or action it carries, and
        // an item whose submenu list is empty becomes a command.
        if (item.separator) {
            entry.is_separator = true;
            entry.enabled = false;
        } else if (!item.submenu.empty()) {
            entry.is_submenu = true;
            entry.entries = lay_out(item.submenu, layout, next_id);
        } else {
            // Submenus are numbered in place: for A, a submenu with B and C, then D, the ids are A
            // 1, B 2, C 3 and D 4.
            entry.id = next_id++;
            entry.radio = item.radio;
            entry.enabled = item.enabled;
            entry.checked = item.radio && read_mark(item);
            layout.actions.emplace(entry.id, item.action);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

std::function<void()> MenuLayout::action_for(unsigned id) const {
    const auto found = actions.find(id);
    return found == actions.end() ? std::function<void()>() : found->second;
}

MenuLayout layout_menu(const std::vector<MenuItem>& items) {
    MenuLayout layout;
    unsigned next_id = 1;
    layout.entries = lay_out(items, layout, next_id);
    return layout;
}

bool same_shape(const std::vector<MenuEntry>& a, const std::vector<MenuEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The enabled flag is not compared either, so a caller that reuses a menu of the same
        // shape has to carry it over too.
        if (a[i].is_submenu != b[i].is_submenu || a[i].is_separator != b[i].is_separator ||
            a[i].radio != b[i].radio || !same_shape(a[i].entries, b[i].entries))
            return false;
    }
    return true;
}

std::string menu_label_text(const std::string& label) {
    std::string text;
    text.reserve(label.size());
    for (char c : label) {
        text += c;
        if (c == '&')
            text += '&';
    }
    return text;
}

}  // namespace quibex
