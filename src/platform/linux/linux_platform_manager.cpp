#include "platform/linux/linux_platform_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include "common/strings.h"
#include "logging/log.h"
#include "platform/base_path_note.h"
#include "platform/desktop_language.h"
#include "platform/process_info.h"
#include "platform/runtime_layout.h"

#ifndef F_SETLEASE
#define F_SETLEASE 1024
#endif

namespace quibex {

namespace fs = std::filesystem;

LinuxPlatformManager::Environment LinuxPlatformManager::Environment::from_process() {
    Environment env;
    const char* home = std::getenv("HOME");
    env.home = home != nullptr ? fs::path(home) : fs::path("/tmp");
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        env.xdg_config_home = fs::path(xdg);
    }
    return env;
}

fs::path LinuxPlatformManager::get_config_dir() const {
    return env_.xdg_config_home ? *env_.xdg_config_home : env_.home / ".config";
}

fs::path LinuxPlatformManager::get_default_upload_root() const {
    fs::path root = env_.home / "Documents" / "Vorsel";
    std::error_code ec;
    fs::create_directories(root, ec);
    return root;
}

fs::path LinuxPlatformManager::resolve_upload_path(
    const std::optional<std::string>& configured) const {
    if (configured && !trim(*configured).empty()) {
        platform::note_base_path(true, *configured);
        return fs::path(trim(*configured));
    }
    fs::path root = get_default_upload_root();
    platform::note_base_path(false, root.string());
    return root;
}

fs::path LinuxPlatformManager::get_user_config_dir(bool, const std::string& app_name) const {
    fs::path dir = get_config_dir() / trim(app_name);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        log::debug("User config dir creation failed: {}", ec.message());
    return dir;
}

namespace {

// Said once per file and process: the test runs every cycle.
void warn_untestable_once(const fs::path& path) {
    static std::mutex mutex;
    static std::set<fs::path> warned;
    std::lock_guard lock(mutex);
    if (warned.insert(path).second) {
        log::warning(
            "Cannot tell whether {} is still being written (it belongs to another "
            "account); taking it as ready",
            path.string());
    }
}

// Another program that opens the file for writing while the lease below is held breaks it,
// and the kernel tells the holder with SIGIO, whose default is to end the process: a scanner
// saving a page in the wrong microsecond would take the whole client down. Ignored, the break
// only waits for the lease to go, which it does at once. A handler someone installed stays.
void keep_lease_breaks_harmless() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGIO, SIG_IGN);
    });
}

}  // namespace

bool LinuxPlatformManager::is_file_locked(const fs::path& path) const {
    keep_lease_breaks_harmless();
    // A read lease is refused while any process holds the file open for writing; readers do not
    // count. Taking a lease needs the caller to own the file, so other errors fall back to the
    // append-open test below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const bool readable = fd >= 0;
    // A file we may not even read is not being written by anyone we know of: saying "locked"
    // would leave it behind forever without a word. The caller's read test names it instead.
    if (!readable && (errno == EACCES || errno == EPERM))
        return false;
    if (readable) {
        int rc = ::fcntl(fd, F_SETLEASE, F_RDLCK);
        int err = errno;
        if (rc == 0)
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::close(fd);
        if (rc == 0)
            return false;
        if (err == EAGAIN || err == EBUSY)
            return true;
    }
    // Never O_CREAT: a file renamed or deleted since it was listed must not come back empty.
    int afd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (afd >= 0) {
        ::close(afd);
        return false;
    }
    // Someone else's file that we may read but neither lease nor write: no test can tell, and
    // calling it locked would leave it behind forever without a word.
    if (readable && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        warn_untestable_once(path);
        return false;
    }
    return true;
}

fs::path LinuxPlatformManager::autostart_file() const {
    return get_config_dir() / "autostart" / "vorsel-quibex.desktop";
}

namespace {

// One argument of a desktop entry's Exec key. Quoting rules first (double quotes, with ", `, $
// and \ escaped by a backslash), then the string-value rules of the whole file, which double
// every backslash again; a lone % would be taken for a field code.
std::string exec_argument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += '\\';
        if (c == '%')
            value += '%';
        value += c;
    }
    return value;
}

}  // namespace

bool LinuxPlatformManager::setup_autostart(bool enable, const std::vector<std::string>& arguments) {
    const fs::path file = autostart_file();
    std::error_code ec;
    if (!enable) {
        fs::remove(file, ec);
        if (ec) {
            log::error("Failed to remove autostart: {}", ec.message());
            return false;
        }
        log::info("Removed autostart entry");
        return true;
    }
    std::string exec = exec_argument(get_executable_path().string());
    for (const std::string& argument : arguments) {
        // A desktop entry is one line per key: no value can carry a line break.
        if (argument.find_first_of("\r\n") != std::string::npos) {
            log::error("Failed to install autostart: an argument holds a line break");
            return false;
        }
        exec += " " + exec_argument(argument);
    }
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Vorsel Quibex\n"
        << "Comment=Carries documents from your drop folders to the upload service\n"
        << "Exec=" << exec << "\n"
        << "Icon=" << fs::absolute(icon_image_file("icon_idle.png")).string() << "\n"
        << "X-GNOME-Autostart-enabled=true\n"
        << "Terminal=false\n";
    out.close();
    if (!out) {
        log::error("Failed to install autostart: cannot write {}", file.string());
        return false;
    }
    log::info("Added autostart entry: {}", exec);
    return true;
}

bool LinuxPlatformManager::is_autostart_enabled() const {
    std::error_code ec;
    return fs::exists(autostart_file(), ec);
}

fs::path LinuxPlatformManager::get_executable_path() const {
    return platform::executable_path();
}

std::string LinuxPlatformManager::desktop_language() const {
    return language_of_environment([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    });
}

}  // namespace quibex
