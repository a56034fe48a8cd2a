#pragma once

#include <ostream>
#include <string>

#include "app/command_line.h"
#include "ui/toolkit.h"

namespace quibex {

// The sign-in ("signin") or sign-out ("signout") window process: the web window, else the
// classic one. Returns the exit status: 0 after a sign-in or sign-out, 2 otherwise; 0 also
// when the window could not be run at all (the tray reads only the configuration).
int run_auth_window_process(const std::string& mode, const CommandLine& cl, const Toolkit& toolkit,
                            std::ostream& out, std::ostream& err);

}  // namespace quibex
