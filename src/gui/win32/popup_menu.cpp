/*
 * Turns a tree of menu entries into a Windows popup menu, calling itself for each submenu. A
 * handle owns each menu until its parent has taken it, so an exception at any depth destroys what
 * was built so far.
 */
#include "gui/win32/popup_menu.h"

#include <stdexcept>
#include <string>

#include "platform/windows/wide_text.h"

namespace quibex {

MenuHandle build_popup_menu(const std::vector<MenuEntry>& entries) {
    MenuHandle menu(CreatePopupMenu());
    if (!menu)
        throw std::runtime_error("CreatePopupMenu failed");
    UINT position = 0;
    for (const MenuEntry& entry : entries) {
        std::wstring label = platform::widen(entry.label);
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE;
        info.fType = MFT_STRING;
        // Points into the local string, which must live until InsertMenuItemW has run.
        info.dwTypeData = label.data();
        MenuHandle submenu;
        if (entry.is_separator) {
            info.fMask = MIIM_FTYPE;
            info.fType = MFT_SEPARATOR;
            info.dwTypeData = nullptr;
        } else if (entry.is_submenu) {
            submenu = build_popup_menu(entry.entries);
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = submenu.get();
        } else {
            info.fMask |= MIIM_ID;
            info.wID = entry.id;
            if (entry.radio)
                info.fType |= MFT_RADIOCHECK;
            info.fState = entry.checked ? MFS_CHECKED : MFS_UNCHECKED;
            if (!entry.enabled)
                info.fState |= MFS_DISABLED;
        }
        // Inserted by position, which counts separators too. If this throws, the local handle
        // still frees the submenu; after success the parent destroys it, so the handle must let
        // go.
        if (!InsertMenuItemW(menu.get(), position++, TRUE, &info))
            throw std::runtime_error("InsertMenuItemW failed for '" + entry.label + "' (error " +
                                     std::to_string(GetLastError()) + ")");
        // The menu owns its submenu from here on.
        (void)submenu.release();
    }
    return menu;
}

}  // namespace quibex
