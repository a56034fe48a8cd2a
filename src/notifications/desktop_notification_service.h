#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "notifications/notification_service.h"

namespace quibex {

class ConfigStore;
class LocalizationManager;

// What every desktop notice service (a tray balloon, a freedesktop notification) does before a
// notice reaches the screen, written once for all platforms:
// - a notice about a lost connection is never shown ("unreachable", "network error",
//   "offline", "server not reachable" in title or message, any case);
// - while nobody is signed in only titles about restored connections, failures and sign-in
//   pass ("restored", "failed", "verbinding", "Aanmelden", any case). The service reloads its
//   own store before every notice, so a token saved by a sign-in window in another process
//   counts at once;
// - a notice the user's own command asked for (notify_answer) passes both filters;
// - a notice the desktop fails to take (a daemon that hangs or starts late, a taskbar not yet
//   there) is logged and held, the last few of them, and shown by the next notice or retry.
// Derived classes only put a notice on the screen.
class DesktopNotificationService : public BaseNotificationService {
  public:
    // `available`: whether the desktop facility can show notices at all; `store`: a
    // configuration store of the service's own, or null when none could be built (then every
    // title passes the sign-in filter and keys are shown as they are).
    DesktopNotificationService(bool available, std::shared_ptr<ConfigStore> store,
                               std::ostream& out = std::cout);

    // Both go through the filters; the level only matters to the console fallback.
    void notify(const std::string& title, const std::string& message,
                const std::string& level = "info") override;
    void show_notification(const std::string& title, const std::string& message,
                           bool use_keys = false) override;
    void notify_answer(const std::string& title, const std::string& message,
                       const std::string& level = "info") override;
    bool retry_held() override;
    bool has_held() const override { return held_count() > 0; }

    // False only where the desktop facility cannot show notices at all.
    bool enabled() const { return enabled_.load(); }
    std::size_t held_count() const;

    // How many failed notices wait for the desktop; older ones are dropped first.
    static constexpr std::size_t MAX_HELD = 5;

  protected:
    // Puts one notice on the screen; throws on any failure.
    virtual void show_on_desktop(const std::string& title, const std::string& message,
                                 NoticeLevel level) = 0;
    // A notice that arrives while the service is off, or that the desktop failed to take.
    // Nothing by default.
    virtual void on_disabled_notice(const std::string& title, const std::string& message,
                                    const std::string& level);

  private:
    struct Held {
        std::string title;
        std::string message;
        NoticeLevel level = NoticeLevel::info;
    };
    void deliver(const std::string& title, const std::string& message, bool use_keys,
                 const std::string& level, bool answers_user);
    bool passes_sign_in_filter(const std::string& title);
    // Shows what is held, oldest first, up to the first failure; true when all went.
    bool show_held_locked();

    std::atomic<bool> enabled_;
    std::shared_ptr<ConfigStore> store_;
    // The texts for keyed notices, in the store's language at the service's start.
    std::shared_ptr<LocalizationManager> texts_;
    // Serialises showing, so held notices keep their order.
    mutable std::mutex show_mutex_;
    std::deque<Held> held_;
    bool failing_ = false;
};

}  // namespace quibex
