#pragma once

#include <atomic>
#include <iostream>
#include <memory>
#include <string>

namespace quibex {

// How much a notice asks of the user: it picks the desktop's urgency and the notice's picture.
enum class NoticeLevel { info, warning, error };

// "error" and "warn" (or "warning") by name; every other level is information.
NoticeLevel notice_level(const std::string& level);

// The one of three values that belongs to the level.
template <class T>
const T& for_level(NoticeLevel level, const T& info, const T& warning, const T& error) {
    return level == NoticeLevel::error ? error : level == NoticeLevel::warning ? warning : info;
}

// Shows short title-and-message notices. This base service prints them on standard output;
// platform services derive from it.
class BaseNotificationService {
  public:
    explicit BaseNotificationService(std::ostream& out = std::cout) : out_(&out) {}
    virtual ~BaseNotificationService() = default;

    // "[ERROR] title: message" for "error", "[WARN] ..." for "warn", "[INFO] ..." otherwise.
    virtual void notify(const std::string& title, const std::string& message,
                        const std::string& level = "info");
    // Callers that pass already translated texts may use either entry; the console service
    // treats both alike.
    virtual void show_notification(const std::string& title, const std::string& message,
                                   bool use_keys = false);
    // A notice that answers the user's own command (a menu click): the filters meant for
    // automatic notices never hold it back.
    virtual void notify_answer(const std::string& title, const std::string& message,
                               const std::string& level = "info") {
        notify(title, message, level);
    }
    // Tries again to show the notices the desktop could not take; true when none is left
    // waiting. Called when the desktop may be back (the taskbar re-created, a timer).
    virtual bool retry_held() { return true; }
    virtual bool has_held() const { return false; }

    std::atomic<bool> enable_console_echo{true};

  private:
    std::ostream* out_;
};

// The process-wide service, created on first use.
BaseNotificationService& get_notification_service();

}  // namespace quibex
