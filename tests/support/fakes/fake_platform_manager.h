#pragma once

#include <filesystem>
#include <mutex>
#include <set>

#include "platform/platform_manager.h"

namespace quibex {

// A platform manager over a temp folder: user config and upload root are plain folders, and a
// test decides which files count as held by another program.
class FakePlatformManager final : public PlatformManager {
  public:
    explicit FakePlatformManager(std::filesystem::path root);

    std::string get_platform_name() const override { return "Fake"; }
    std::filesystem::path get_config_dir() const override { return root_ / "config"; }
    std::filesystem::path get_default_upload_root() const override;
    std::filesystem::path resolve_upload_path(
        const std::optional<std::string>& configured) const override;
    std::filesystem::path get_app_data_dir() const override { return root_ / "config"; }
    std::filesystem::path get_user_config_dir(bool packaged,
                                              const std::string& app_name) const override;
    bool is_file_locked(const std::filesystem::path& path) const override;
    bool setup_autostart(bool enable, const std::vector<std::string>& arguments) override;
    // The arguments of the last enabling call.
    std::vector<std::string> autostart_arguments;
    bool is_autostart_enabled() const override { return autostart_; }
    std::filesystem::path get_executable_path() const override {
        return root_ / "bin" / "vorsel-quibex";
    }
    bool is_autostart_supported() const override { return true; }
    std::string desktop_language() const override { return desktop_language_code; }
    // What desktop_language answers; none by default, so a first start takes English.
    std::string desktop_language_code;

    void set_locked(const std::filesystem::path& path, bool locked);
    // Makes get_user_config_dir fail, as a broken platform would.
    bool fail_user_config_dir = false;
    // Makes is_file_locked fail, so that callers fall back to a test of their own.
    bool fail_lock_test = false;

  private:
    std::filesystem::path root_;
    mutable std::mutex mutex_;
    std::set<std::filesystem::path> locked_;
    bool autostart_ = false;
};

}  // namespace quibex
