#include "app/single_instance.h"

#include <system_error>

#include "common/constants.h"
#include "common/sha256.h"
#include "logging/log.h"
#include "platform/platform_factory.h"
#include "platform/platform_manager.h"
#include "platform/process_info.h"
#include "platform/runtime_layout.h"
#include "platform/second_start.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

fs::path prepared(const fs::path& dir) {
    fs::create_directories(dir);
    return fs::canonical(dir);
}

}  // namespace

SingleInstance::SingleInstance(std::string app_name, std::function<fs::path()> lock_dir)
    : app_name_(std::move(app_name)), lock_dir_(std::move(lock_dir)) {}

SingleInstance::~SingleInstance() {
    release();
}

fs::path SingleInstance::decide_lock_path() {
    const std::string name = app_name_ + ".lock";
    if (lock_dir_)
        return prepared(lock_dir_()) / name;
    // The folder alone, never a configuration store: a store would load user.ini (a broken
    // one would then look like another instance) and write its defaults there before the
    // files named by --config were read.
    try {
        return prepared(PlatformFactory::create_platform_manager()->get_user_config_dir(
                   runtime_layout().packaged, std::string(APP_NAME))) /
               name;
    } catch (const std::exception&) {
    }
    try {
        const auto& layout = runtime_layout();
        return prepared(layout.packaged ? layout.executable.parent_path() : layout.base_dir) / name;
    } catch (const std::exception&) {
    }
    return fs::temp_directory_path() / name;
}

bool SingleInstance::acquire() {
    lock_path_ = decide_lock_path();
    std::error_code ec;
    switch (lock_file_.lock(lock_path_, ec)) {
        case LockedFile::Outcome::Locked:
            lock_file_.write_info(std::to_string(platform::current_process_id()));
            log::info("Single instance lock acquired: {}", lock_path_.string());
            return true;
        case LockedFile::Outcome::HeldElsewhere:
            log::info("Another instance is already running (lock held: {})", lock_path_.string());
            return false;
        case LockedFile::Outcome::Failed:
            break;
    }
    // The folder is unusable. Refuse rather than run twice.
    log::warning("Failed to acquire lock: cannot lock {}: {}", lock_path_.string(), ec.message());
    return false;
}

std::string SingleInstance::instance_name() const {
    // One per lock file: a test's own configuration folder gets its own instance.
    return sha256_hex(lock_path_.generic_string()).substr(0, 24);
}

void SingleInstance::listen(std::function<void()> on_second_start) {
    platform::listen_for_second_start(instance_name(), std::move(on_second_start));
}

bool SingleInstance::tell_owner() {
    return platform::tell_running_instance(instance_name());
}

void SingleInstance::release() {
    if (!lock_file_.is_locked())
        return;
    try {
        lock_file_.release();
        log::info("Single instance lock released");
    } catch (const std::exception& e) {
        log::warning("Error during lock cleanup: {}", e.what());
    }
}

}  // namespace quibex
