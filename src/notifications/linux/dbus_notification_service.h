#pragma once

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "notifications/desktop_notification_service.h"

typedef struct _GDBusConnection GDBusConnection;

namespace quibex {

// No session bus, or no notification server on it.
class NotificationsUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The picture of a notice at each level: absolute files, or empty for none.
struct NoticePictures {
    std::string info;
    std::string warning;
    std::string error;

    const std::string& of(NoticeLevel level) const;
};

// Desktop notices through org.freedesktop.Notifications.Notify on the session bus, under the
// application name "Vorsel Quibex" with the picture of the notice's level. The hints carry the
// urgency (critical for errors, so that they stay until the user has seen them) and the
// program's desktop entry. Once a notice fails the service prints every later notice on the
// console instead.
class DbusNotificationService final : public DesktopNotificationService {
  public:
    // Opens a connection of its own to the bus at `bus_address` and asks the notification
    // server for its capabilities (which starts a server that the bus can activate). Throws
    // NotificationsUnavailable when either fails.
    DbusNotificationService(const std::string& bus_address, NoticePictures pictures,
                            std::shared_ptr<ConfigStore> store, std::ostream& out = std::cout);
    ~DbusNotificationService() override;
    DbusNotificationService(const DbusNotificationService&) = delete;
    DbusNotificationService& operator=(const DbusNotificationService&) = delete;

  protected:
    void show_on_desktop(const std::string& title, const std::string& message,
                         NoticeLevel level) override;
    void on_disabled_notice(const std::string& title, const std::string& message,
                            const std::string& level) override;

  private:
    GDBusConnection* connection_ = nullptr;
    NoticePictures pictures_;
    bool body_markup_ = false;
};

// The session bus named by DBUS_SESSION_BUS_ADDRESS, else the per-user bus socket in
// XDG_RUNTIME_DIR; nothing when neither exists. A bus is never launched for the caller.
std::optional<std::string> session_bus_address();

// The Linux notice service of get_notification_service: the D-Bus service with the tray's
// pictures (the attention picture for warnings and errors) and a configuration store of its own,
// or, without a session bus or a notification server, the console service (the reason logged once).
std::unique_ptr<BaseNotificationService> make_linux_notification_service();

}  // namespace quibex
