#include "app/classic_auth_window.h"
#include "app/tray_provider.h"
#include "gui/register_gui.h"
#include "gui/win32/classic_auth_window_win32.h"
#include "gui/win32/toolkit_window_check.h"
#include "gui/win32/update_window_win32.h"
#include "gui/win32/windows_tray_manager.h"
#include "ui/ui_self_test.h"

namespace quibex {

void register_gui() {
    TrayProvider provider;
    // Explorer's notification area is part of every Windows desktop; the tray logs what it
    // finds once logging runs, and adds its icon late when Explorer starts after us.
    provider.check = []() -> std::optional<std::string> { return std::nullopt; };
    provider.create = [] { return std::make_unique<WindowsTrayManager>(); };
    set_tray_provider(std::move(provider));
    set_toolkit_window_check(win32_toolkit_window_check);
    set_update_window_provider(win32_update_window_provider());
    set_classic_auth_window(run_win32_classic_auth_window);
}

}  // namespace quibex
