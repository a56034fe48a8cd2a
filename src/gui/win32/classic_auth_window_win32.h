#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace quibex {

class ConfigFact;

// The classic sign-in ("signin") or sign-out ("signout") window drawn with Win32 in the dark
// look; runs until it closes and returns the api's exit code.
int run_win32_classic_auth_window(const std::string& mode, std::shared_ptr<ConfigFact> config,
                                  std::ostream& out);

}  // namespace quibex
