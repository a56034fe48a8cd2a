#pragma once

#include "platform/platform_manager.h"

namespace quibex {

// Folders under %LOCALAPPDATA%, the upload root C:/Vorsel (or Documents\Vorsel in the home
// folder), the share-mode lock test, and autostart through the Run-key functions
// (autostart.h), so that the tray's Settings menu offers it as the setup program does.
class WindowsPlatformManager final : public PlatformManager {
  public:
    std::string get_platform_name() const override { return "Windows"; }
    std::filesystem::path get_config_dir() const override;
    std::filesystem::path get_default_upload_root() const override;
    std::filesystem::path resolve_upload_path(
        const std::optional<std::string>& configured) const override;
    std::filesystem::path get_app_data_dir() const override { return get_config_dir(); }
    std::filesystem::path get_user_config_dir(bool packaged,
                                              const std::string& app_name) const override;
    bool is_file_locked(const std::filesystem::path& path) const override;
    // The Run value is written exactly as the setup program writes it (the program alone), so
    // that the setup and the menu agree on whether it is on; `arguments` are not part of it.
    bool setup_autostart(bool enable, const std::vector<std::string>& arguments) override;
    bool is_autostart_enabled() const override;
    std::filesystem::path get_executable_path() const override;
    bool is_autostart_supported() const override { return true; }
    std::string desktop_language() const override;
};

}  // namespace quibex
