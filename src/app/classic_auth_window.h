#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace quibex {

class ConfigFact;

// The classic (toolkit-drawn) sign-in and sign-out window, used where the web window cannot
// be. It shows mode "signin" or "signout" on `config`, drives an AuthWindowApi through its own
// AuthView (writing "TOKEN-SAVED" to `out`) and returns the api's exit code. The GUI layer of
// the build registers it; the core knows no toolkit.
using ClassicAuthWindow = std::function<int(const std::string& mode,
                                            std::shared_ptr<ConfigFact> config, std::ostream& out)>;

void set_classic_auth_window(ClassicAuthWindow window);
// Empty when the build registered none.
const ClassicAuthWindow& classic_auth_window();

}  // namespace quibex
