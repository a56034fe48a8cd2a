#include "notifications/windows/windows_notification_manager.h"

#include "common/constants.h"
#include "config/config_store.h"
#include "logging/log.h"
#include "notifications/windows/app_user_model_id.h"
#include "notifications/windows/balloon_icon.h"

namespace quibex {

WindowsNotificationManager::WindowsNotificationManager(std::shared_ptr<ConfigStore> store,
                                                       std::ostream& out)
    // The notification area is part of every Windows session; whether a balloon can be shown
    // is learnt from the first one, and a refusal turns the service off.
    : DesktopNotificationService(true, std::move(store), out) {
    try {
        platform::set_app_user_model_id(std::string(APP_ID));
    } catch (const std::exception& e) {
        log::debug("Could not set AppUserModelID: {}", e.what());
    }
}

void WindowsNotificationManager::show_on_desktop(const std::string& title,
                                                 const std::string& message, NoticeLevel level) {
    show_balloon(title, message, level);
}

std::unique_ptr<BaseNotificationService> make_windows_notification_service() {
    std::shared_ptr<ConfigStore> store;
    try {
        store = std::make_shared<ConfigStore>();
    } catch (const std::exception& e) {
        log::debug("Notification service runs without a configuration store: {}", e.what());
    }
    return std::make_unique<WindowsNotificationManager>(std::move(store));
}

}  // namespace quibex
