#include "gui/qt/classic_auth_window_qt.h"
#include "gui/qt/make_qt_toolkit.h"
#include "gui/qt/qt_message_log.h"
#include "gui/qt/qt_tray_manager.h"
#include "gui/qt/raise_windows.h"
#include "gui/qt/toolkit_window_check.h"
#include "gui/qt/tray_availability.h"

namespace quibex::gui {

Toolkit make_qt_toolkit() {
    route_qt_messages_to_log();
    Toolkit toolkit;
    toolkit.check_tray = [] { return check_tray_availability(); };
    toolkit.create_tray = [] { return std::make_unique<QtTrayManager>(); };
    toolkit.classic_auth_window = run_qt_classic_auth_window;
    toolkit.check_window = qt_toolkit_window_check;
    toolkit.raise_windows = raise_qt_windows;
    // No update window: on Linux updates come through the system's package manager.
    return toolkit;
}

}  // namespace quibex::gui

// The module's one entry point, looked up by name when the executable loads it (see
// gui/make_toolkit_linux.cpp).
extern "C" __attribute__((visibility("default"))) void quibex_make_qt_toolkit(
    quibex::Toolkit* toolkit) {
    *toolkit = quibex::gui::make_qt_toolkit();
}
