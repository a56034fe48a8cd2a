#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "ui/menu_layout.h"

namespace quibex {

struct MenuDeleter {
    // Destroys the submenus with it.
    void operator()(HMENU menu) const {
        if (menu != nullptr)
            DestroyMenu(menu);
    }
};
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

// A popup menu of the entries: commands under their ids, radio items drawn with a round mark
// (MFT_RADIOCHECK), submenus as popups. Throws std::runtime_error when Windows refuses.
MenuHandle build_popup_menu(const std::vector<MenuEntry>& entries);

}  // namespace quibex
