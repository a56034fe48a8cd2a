#pragma once

#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "config/config_fact.h"
#include "notifications/notification_service.h"
#include "platform/platform_manager.h"
#include "platform/tray_manager.h"

namespace quibex {

// What the application is started with beyond the defaults.
struct AppOptions {
    // The base configuration file (--config).
    std::optional<std::filesystem::path> config_file;
    std::ostream* console = &std::cout;
};

// The application object: creates every service once, in start-up order, and owns them.
class VorselQuibexApp {
  public:
    explicit VorselQuibexApp(AppOptions options = {});
    ~VorselQuibexApp();

    // Start-up summary, then the tray loop. Returns when the application stops.
    void run();

    ConfigFact& config() { return *config_manager_; }
    std::string translate(const std::string& key, const std::string& default_text = "") const;
    bool tray_available() const { return tray_manager_ != nullptr; }

  private:
    AppOptions options_;
    std::ostream& console_;
    std::shared_ptr<PlatformManager> platform_manager_;
    std::shared_ptr<ConfigFact> config_manager_;
    BaseNotificationService* notifier_ = nullptr;
    std::unique_ptr<TrayManager> tray_manager_;
    std::atomic<bool> running_{true};
};

}  // namespace quibex
