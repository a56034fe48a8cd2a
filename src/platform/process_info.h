#pragma once

#include <filesystem>

namespace quibex::platform {

// Facts about processes that the guard and the runtime layout need; one implementation per OS.
std::filesystem::path executable_path();
long current_process_id();
// True when a process with this id runs. Any error in the test counts as "not running".
bool is_process_alive(long pid);

}  // namespace quibex::platform
