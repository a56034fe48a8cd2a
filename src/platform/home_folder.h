#pragma once

#include <filesystem>

namespace quibex::platform {

// The user's home folder: HOME on Linux, the profile folder (USERPROFILE) on Windows, where HOME
// is normally unset and means nothing to the system when a shell sets it. Empty when unknown.
std::filesystem::path home_folder();

}  // namespace quibex::platform
