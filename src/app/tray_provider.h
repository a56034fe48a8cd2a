#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/tray_manager.h"

namespace quibex {

// How the executable reaches its tray toolkit. The core knows no toolkit: `main` registers the
// provider of its build before the command line is dispatched, and a build without one has no
// tray.
struct TrayProvider {
    // Empty when a tray can be shown here; otherwise what is missing, for the installation hint.
    // May wait a few seconds for a panel that starts late in the session.
    std::function<std::optional<std::string>()> check;
    std::function<std::unique_ptr<TrayManager>()> create;
};

void set_tray_provider(TrayProvider provider);
const TrayProvider& tray_provider();

}  // namespace quibex
