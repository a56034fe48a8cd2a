#pragma once

#include <functional>
#include <string>

namespace quibex::platform {

// How a second start reaches the instance that runs already: `name` identifies the instance
// (one per user and configuration folder). The listener calls `on_second_start` on a thread
// of its own and lives as long as the process.
void listen_for_second_start(const std::string& name, std::function<void()> on_second_start);
// True when a running instance was told.
bool tell_running_instance(const std::string& name);

}  // namespace quibex::platform
