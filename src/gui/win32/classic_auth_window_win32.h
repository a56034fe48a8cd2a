#pragma once

#include "ui/auth/auth_window_api.h"

namespace quibex {

// The classic sign-in ("signin") or sign-out ("signout") window drawn with Win32 in the dark
// look; runs until it closes and returns the api's exit code.
int run_win32_classic_auth_window(AuthWindowApi::Options options);

}  // namespace quibex
