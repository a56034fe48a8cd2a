/*
 * Answers the program's questions about folders, file locks, autostart and language on Linux.
 * Folder answers derive from an Environment captured at construction, so later changes to HOME or
 * XDG_CONFIG_HOME do not move them, while the desktop language is read from the process
 * environment on each call.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/platform_manager.h"

namespace quibex {

// Folders follow the XDG base directory rules; autostart is an XDG autostart entry.
class LinuxPlatformManager final : public PlatformManager {
  public:
    // Passing one in by hand points the manager at other folders without touching the process
    // environment.
    struct Environment {
        std::filesystem::path home;
        // Set only from an absolute XDG_CONFIG_HOME; otherwise the config folder is ".config"
        // under home.
        std::optional<std::filesystem::path> xdg_config_home;
        static Environment from_process();
    };

    LinuxPlatformManager() : LinuxPlatformManager(Environment::from_process()) {}
    explicit LinuxPlatformManager(Environment env) : env_(std::move(env)) {}

    std::string get_platform_name() const override { return "Linux"; }
    std::filesystem::path get_config_dir() const override;
    // Also tries to create the folder, and returns the path even if that fails.
    std::filesystem::path get_default_upload_root() const override;
    std::filesystem::path resolve_upload_path(
        const std::optional<std::string>& configured) const override;
    std::filesystem::path get_app_data_dir() const override { return get_config_dir(); }
    std::filesystem::path get_user_config_dir(bool packaged,
                                              const std::string& app_name) const override;
    bool is_file_locked(const std::filesystem::path& path) const override;
    bool setup_autostart(bool enable, const std::vector<std::string>& arguments) override;
    bool is_autostart_enabled() const override;
    std::filesystem::path get_executable_path() const override;
    bool is_autostart_supported() const override { return true; }
    std::string desktop_language() const override;

    std::filesystem::path autostart_file() const;

  private:
    Environment env_;
};

}  // namespace quibex
