#include "app/single_instance.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "common/constants.h"
#include "common/strings.h"
#include "logging/log.h"
#include "platform/platform_factory.h"
#include "platform/platform_manager.h"
#include "platform/process_info.h"
#include "platform/runtime_layout.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

fs::path prepared(const fs::path& dir) {
    fs::create_directories(dir);
    return fs::canonical(dir);
}

// The id in a lock file, or 0 when the file is empty, unreadable or not a number.
long read_lock_pid(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string digits = trim(text.str());
    if (digits.empty() || digits.size() > 18)
        return 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
    }
    return std::stol(digits);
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

bool SingleInstance::create_and_write() {
    std::error_code ec;
    ExclusiveFile file = ExclusiveFile::create(lock_path_, ec);
    if (ec)
        return false;
    if (!file.write_all(std::to_string(platform::current_process_id()))) {
        file.close();
        fs::remove(lock_path_, ec);
        return false;
    }
    lock_file_ = std::move(file);
    return true;
}

bool SingleInstance::acquire() {
    lock_path_ = decide_lock_path();
    if (create_and_write()) {
        log::info("Single instance lock acquired: {}", lock_path_.string());
        return true;
    }
    std::error_code ec;
    if (!fs::exists(lock_path_, ec)) {
        // Neither created nor present: the folder is unusable. Refuse rather than run twice.
        log::warning("Failed to acquire lock: cannot create {}", lock_path_.string());
        return false;
    }

    const long pid = read_lock_pid(lock_path_);
    if (pid != 0 && platform::is_process_alive(pid)) {
        log::info("Another instance is already running (pid={})", pid);
        return false;
    }

    // Stale or invalid: take it over. The exclusive creation lets only one racer win.
    fs::remove(lock_path_, ec);
    if (!ec && create_and_write()) {
        if (pid != 0) {
            log::info("Acquired lock after removing stale lock: {}", lock_path_.string());
        } else {
            log::info("Acquired lock after removing invalid lock: {}", lock_path_.string());
        }
        return true;
    }
    if (pid != 0) {
        log::warning("Failed to acquire lock after removing stale file");
    } else {
        log::warning("Failed to acquire lock (invalid existing lock)");
    }
    return false;
}

void SingleInstance::release() {
    if (!lock_file_.is_open())
        return;
    try {
        lock_file_.close();
        std::error_code ec;
        if (fs::exists(lock_path_, ec)) {
            fs::remove(lock_path_, ec);
            if (ec)
                log::warning("Could not remove lock file: {}", ec.message());
        }
        log::info("Single instance lock released");
    } catch (const std::exception& e) {
        log::warning("Error during lock cleanup: {}", e.what());
    }
}

}  // namespace quibex
