#pragma once

#include "ui/toolkit.h"

namespace quibex {

// Creates the Qt application (on the calling thread, which becomes the GUI thread) when a
// display can be opened, and tells whether a panel shows tray icons yet. Never waits: a panel
// that starts later is picked up by the tray itself.
TrayCheck check_tray_availability();

}  // namespace quibex
