#pragma once

#include <functional>
#include <string>

namespace quibex {

// Runs `task` on a background thread called `name`.
using TaskSpawner = std::function<void(const std::string& name, std::function<void()> task)>;

// Detached, named threads: they never keep the process alive, so a window process ends as soon
// as its window is gone even while a request is still under way.
TaskSpawner detached_threads();

}  // namespace quibex
