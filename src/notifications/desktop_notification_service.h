#pragma once

#include <atomic>
#include <iostream>
#include <memory>
#include <string>

#include "notifications/notification_service.h"

namespace quibex {

class ConfigStore;

// What every desktop notice service (a tray balloon, a freedesktop notification) does before a
// notice reaches the screen, written once for all platforms:
// - a notice about a lost connection is never shown ("unreachable", "network error",
//   "offline", "server not reachable" in title or message, any case);
// - while nobody is signed in only titles about restored connections, failures and sign-in
//   pass ("restored", "failed", "verbinding", "Aanmelden", any case). The service reloads its
//   own store before every notice, so a token saved by a sign-in window in another process
//   counts at once;
// - the first failure to show a notice turns the service off for the rest of the process.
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

    // On until the desktop facility fails once; never on again.
    bool enabled() const { return enabled_.load(); }

  protected:
    // Puts one notice on the screen; throws on any failure.
    virtual void show_on_desktop(const std::string& title, const std::string& message) = 0;
    // A notice that arrives while the service is off. Nothing by default.
    virtual void on_disabled_notice(const std::string& title, const std::string& message,
                                    const std::string& level);

  private:
    void deliver(const std::string& title, const std::string& message, bool use_keys,
                 const std::string& level);
    bool passes_sign_in_filter(const std::string& title);

    std::atomic<bool> enabled_;
    std::shared_ptr<ConfigStore> store_;
};

}  // namespace quibex
