#include "app/tray_provider.h"
#include "gui/qt/qt_tray_manager.h"
#include "gui/qt/tray_availability.h"
#include "gui/register_gui.h"

namespace quibex {

void register_gui() {
    TrayProvider provider;
    provider.check = [] { return check_tray_availability(); };
    provider.create = [] { return std::make_unique<QtTrayManager>(); };
    set_tray_provider(std::move(provider));
}

}  // namespace quibex
