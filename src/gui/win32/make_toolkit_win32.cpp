#include "gui/make_toolkit.h"
#include "gui/win32/classic_auth_window_win32.h"
#include "gui/win32/toolkit_window_check.h"
#include "gui/win32/update_window_win32.h"
#include "gui/win32/windows_tray_manager.h"

namespace quibex::gui {

Toolkit make_toolkit() {
    Toolkit toolkit;
    // Explorer's notification area is part of every Windows desktop; the tray logs what it
    // finds once logging runs, and adds its icon late when Explorer starts after us.
    toolkit.check_tray = [] { return TrayCheck{}; };
    toolkit.create_tray = [] { return std::make_unique<WindowsTrayManager>(); };
    toolkit.classic_auth_window = run_win32_classic_auth_window;
    toolkit.update_window = show_update_window_for_request;
    toolkit.show_update_window = show_update_window_in_process;
    toolkit.close_update_window = close_update_window_in_process;
    toolkit.check_window = win32_toolkit_window_check;
    return toolkit;
}

}  // namespace quibex::gui
