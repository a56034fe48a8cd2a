#include "app/tray_provider.h"
#include "gui/qt/qt_tray_manager.h"
#include "gui/qt/toolkit_window_check.h"
#include "gui/qt/tray_availability.h"
#include "gui/register_gui.h"
#include "ui/ui_self_test.h"

namespace quibex {

void register_gui() {
    TrayProvider provider;
    provider.check = [] { return check_tray_availability(); };
    provider.create = [] { return std::make_unique<QtTrayManager>(); };
    set_tray_provider(std::move(provider));
    set_toolkit_window_check(qt_toolkit_window_check);
}

}  // namespace quibex
