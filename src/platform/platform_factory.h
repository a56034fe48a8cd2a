#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform_manager.h"
#include "platform/process_control.h"
#include "platform/token_store.h"

namespace quibex {

// Detects the platform once and hands out its implementations. The only place that chooses an
// implementation by platform.
class PlatformFactory {
  public:
    // "windows", "macos", "linux" or "unknown"; the first call logs the detection.
    static std::string get_platform_name();
    static std::unique_ptr<PlatformManager> create_platform_manager();
    // Protected token storage for a user configuration folder (the file fallback lives there).
    static std::unique_ptr<TokenStore> create_token_store(
        const std::filesystem::path& user_config_dir);

    // Starting and ending child processes (the dialog windows).
    static std::unique_ptr<ProcessControl> create_process_control();

    // The platform name for an operating-system name ("Linux", "Darwin", "Windows", ...).
    static std::string platform_name_for(const std::string& os_name);
};

}  // namespace quibex
