#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quibex {

// Operating-system services the core needs: folders, the upload root, the "file still held by
// another program" test, autostart and the executable. One implementation per OS.
class PlatformManager {
  public:
    virtual ~PlatformManager() = default;

    virtual std::string get_platform_name() const = 0;
    virtual std::filesystem::path get_config_dir() const = 0;
    virtual std::filesystem::path get_default_upload_root() const = 0;
    virtual std::filesystem::path resolve_upload_path(
        const std::optional<std::string>& configured) const = 0;
    virtual std::filesystem::path get_app_data_dir() const = 0;
    // The per-user writable folder for user.ini, created when missing.
    virtual std::filesystem::path get_user_config_dir(bool packaged,
                                                      const std::string& app_name) const = 0;
    virtual bool is_file_locked(const std::filesystem::path& path) const = 0;
    // `arguments` follow the executable in the start command (the --config the program runs
    // with); they matter only when enabling.
    virtual bool setup_autostart(bool enable, const std::vector<std::string>& arguments) = 0;
    virtual bool is_autostart_enabled() const = 0;
    virtual std::filesystem::path get_executable_path() const = 0;
    virtual bool is_autostart_supported() const = 0;
    // The language of the user's desktop as a lower-case code ("nl"), or "" when the desktop
    // names none: what a first start takes when no language is set.
    virtual std::string desktop_language() const = 0;
};

}  // namespace quibex
