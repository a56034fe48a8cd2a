/*
 * Implements the platform interface on folders below root_, so tests touch no real user folders.
 * The folder getters here create what they return, while is_file_locked answers from a set that
 * set_locked fills, guarded by mutex_ so that a test can change it while other threads ask.
 */
#include "fakes/fake_platform_manager.h"

#include <stdexcept>

#include "common/strings.h"

namespace quibex {

namespace fs = std::filesystem;

FakePlatformManager::FakePlatformManager(fs::path root) : root_(std::move(root)) {}

fs::path FakePlatformManager::get_default_upload_root() const {
    fs::path dir = root_ / "Documents" / "Vorsel";
    fs::create_directories(dir);
    return dir;
}

fs::path FakePlatformManager::resolve_upload_path(
    const std::optional<std::string>& configured) const {
    // No value, or one that trims to nothing, selects the default folder. A configured path is
    // returned without being created.
    if (configured && !trim(*configured).empty())
        return fs::path(trim(*configured));
    return get_default_upload_root();
}

fs::path FakePlatformManager::get_user_config_dir(bool, const std::string& app_name) const {
    if (fail_user_config_dir)
        throw std::runtime_error("user config dir unavailable");
    fs::path dir = root_ / "config" / app_name;
    fs::create_directories(dir);
    return dir;
}

bool FakePlatformManager::is_file_locked(const fs::path& path) const {
    if (fail_lock_test)
        throw std::runtime_error("lock test unavailable");
    std::lock_guard lock(mutex_);
    // Both sides are normalised as text, so "a/./b" matches "a/b"; links are not resolved.
    return locked_.count(path.lexically_normal()) > 0;
}

bool FakePlatformManager::setup_autostart(bool enable, const std::vector<std::string>& arguments) {
    autostart_ = enable;
    // Disabling keeps the arguments of the last enabling call.
    if (enable)
        autostart_arguments = arguments;
    return true;
}

void FakePlatformManager::set_locked(const fs::path& path, bool locked) {
    std::lock_guard lock(mutex_);
    if (locked) {
        locked_.insert(path.lexically_normal());
    } else {
        locked_.erase(path.lexically_normal());
    }
}

}  // namespace quibex
