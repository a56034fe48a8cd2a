#pragma once

#include "ui/auth/auth_window_api.h"

namespace quibex {

// The classic sign-in ("signin") or sign-out ("signout") window on Qt Widgets, in the dark
// look of the update window. Returns the process's exit code (0 signed in or out, else 2);
// without a display it says so and returns 2.
int run_qt_classic_auth_window(AuthWindowApi::Options options);

}  // namespace quibex
