#pragma once

#include "platform/platform_manager.h"

namespace quibex {

// Folders under %LOCALAPPDATA%, the upload root C:/Vorsel (or Documents\Vorsel in the home
// folder), and the share-mode lock test. Autostart lives in the Run-key functions instead.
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
    bool setup_autostart(bool, const std::vector<std::string>&) override { return false; }
    bool is_autostart_enabled() const override { return false; }
    std::filesystem::path get_executable_path() const override;
    bool is_autostart_supported() const override { return false; }
};

}  // namespace quibex
