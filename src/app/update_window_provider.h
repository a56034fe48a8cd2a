#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "update/pending_update.h"

namespace quibex {

class VorselQuibexApp;

// How the shell reaches the update window of its toolkit. A build without one (Linux: updates
// come through the system's package manager) leaves every member empty.
struct UpdateWindowProvider {
    // The window process of --update-mode with its own arguments ("--info-file", path);
    // returns its exit status and throws what the window process throws.
    std::function<int(const std::vector<std::string>& args, std::ostream& out)> run_window_process;
    // The window inside the tray application; blocks until it has closed.
    std::function<void(VorselQuibexApp& app, const PendingUpdate& update)> show_in_process;
    // Closes that window from any thread (the shutdown); nothing when none is open.
    std::function<void()> close_in_process;
};

void set_update_window_provider(UpdateWindowProvider provider);
const UpdateWindowProvider& update_window_provider();

}  // namespace quibex
