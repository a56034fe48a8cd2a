#pragma once

#include "ui/toolkit.h"

namespace quibex {

// The Win32 update window of the --update-mode process.
void show_update_window_for_request(const UpdateWindowRequest& request);
// The same window inside the tray application; blocks until it has closed.
void show_update_window_in_process(const InProcessUpdateWindow& window);
// Closes that window from any thread; nothing when none is open.
void close_update_window_in_process();

}  // namespace quibex
