#pragma once

#include "app/update_window_provider.h"

namespace quibex {

// The Win32 update window as the shell reaches it: the --update-mode process and the window
// inside the tray application.
UpdateWindowProvider win32_update_window_provider();

}  // namespace quibex
