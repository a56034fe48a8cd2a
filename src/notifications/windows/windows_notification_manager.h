#pragma once

#include <iostream>
#include <memory>

#include "notifications/desktop_notification_service.h"

namespace quibex {

// Notices as notification-area balloons, which Windows 10 and 11 show as toasts under the
// process's AppUserModelID "Vorsel.Quibex". The filters are those of every desktop service.
class WindowsNotificationManager final : public DesktopNotificationService {
  public:
    // Sets the process's AppUserModelID (a failure is logged at debug level).
    explicit WindowsNotificationManager(std::shared_ptr<ConfigStore> store,
                                        std::ostream& out = std::cout);

  protected:
    void show_on_desktop(const std::string& title, const std::string& message,
                         NoticeLevel level) override;
};

// The Windows notice service of get_notification_service, with a configuration store of its
// own (without one when it cannot be built).
std::unique_ptr<BaseNotificationService> make_windows_notification_service();

}  // namespace quibex
