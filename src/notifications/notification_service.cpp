#include "notifications/notification_service.h"

#include <mutex>

#include "logging/log.h"
#include "platform/platform_factory.h"

#if defined(__linux__)
#include "notifications/linux/dbus_notification_service.h"
#elif defined(_WIN32)
#include "notifications/windows/windows_notification_manager.h"
#endif

namespace quibex {

NoticeLevel notice_level(const std::string& level) {
    if (level == "error")
        return NoticeLevel::error;
    if (level == "warn" || level == "warning")
        return NoticeLevel::warning;
    return NoticeLevel::info;
}

void BaseNotificationService::notify(const std::string& title, const std::string& message,
                                     const std::string& level) {
    if (!enable_console_echo)
        return;
    const char* prefix = level == "error" ? "[ERROR]" : level == "warn" ? "[WARN]" : "[INFO]";
    // One write per line so that notices from several threads never interleave within a line.
    const std::string line = std::string(prefix) + " " + title + ": " + message + "\n";
    static std::mutex write_mutex;
    std::lock_guard lock(write_mutex);
    *out_ << line << std::flush;
}

void BaseNotificationService::show_notification(const std::string& title,
                                                const std::string& message, bool) {
    notify(title, message, "info");
}

namespace {

std::unique_ptr<BaseNotificationService> make_service() {
    std::string name;
    try {
        name = PlatformFactory::get_platform_name();
    } catch (const std::exception& e) {
        log::debug("Platform name unavailable for notifications: {}", e.what());
        name = "other";
    }
    if (name == "windows") {
#if defined(_WIN32)
        try {
            return make_windows_notification_service();
        } catch (const std::exception& e) {
            log::debug("Failed loading Windows notification service; fallback to base: {}",
                       e.what());
        }
#else
        log::debug("Failed loading Windows notification service; fallback to base: {}",
                   "not available in this build");
#endif
    } else if (name == "linux") {
#if defined(__linux__)
        return make_linux_notification_service();
#endif
    } else if (name == "macos") {
        log::debug("Failed loading macOS notification service; fallback to base: {}",
                   "not available in this build");
    }
    return std::make_unique<BaseNotificationService>();
}

}  // namespace

BaseNotificationService& get_notification_service() {
    static const std::unique_ptr<BaseNotificationService> service = make_service();
    return *service;
}

}  // namespace quibex
