/*
 * Hands the Qt versions of the tray, the self-test's window check and the classic sign-in window
 * to the toolkit-neutral program as functions. Each call of the create function makes a new
 * QtTrayManager.
 */
#include "app/classic_auth_window.h"
#include "app/tray_provider.h"
#include "gui/qt/classic_auth_window_qt.h"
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
    set_classic_auth_window(run_qt_classic_auth_window);
}

}  // namespace quibex
