/*
 * Fills a TrayCheck in two steps, of which the second, looking for a tray, needs the application
 * from the first.
 */
#include "gui/qt/tray_availability.h"

#include "gui/qt/qt_application.h"
#include "gui/qt/tray_presence.h"

namespace quibex {

TrayCheck check_tray_availability() {
    TrayCheck check;
    check.unusable = ensure_qt_application();
    check.awaited = !check.unusable && !system_tray_present();
    return check;
}

}  // namespace quibex
