#pragma once

#include <filesystem>

namespace quibex::platform {

// Shows the folder in the system's file manager: on Windows through the shell's default
// "open" action (Explorer), elsewhere with xdg-open given the folder as its only argument.
// Throws std::runtime_error naming the reason when the file manager cannot be started.
void open_folder(const std::filesystem::path& folder);

}  // namespace quibex::platform
