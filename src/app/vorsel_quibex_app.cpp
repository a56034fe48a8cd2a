#include "app/vorsel_quibex_app.h"

#include "logging/init_logging.h"
#include "logging/log.h"
#include "platform/platform_factory.h"

namespace quibex {

VorselQuibexApp::VorselQuibexApp(AppOptions options)
    : options_(std::move(options)), console_(*options_.console) {
    try {
        platform_manager_ = PlatformFactory::create_platform_manager();
    } catch (const std::exception& e) {
        log::warning("Platform manager factory failed: {}", e.what());
    }

    ConfigOptions config_options;
    config_options.platform_manager = platform_manager_;
    config_options.config_file = options_.config_file;
    config_manager_ = std::make_shared<ConfigFact>(config_options);
    init_logging(config_manager_.get());
    notifier_ = &get_notification_service();

    try {
        tray_manager_ = PlatformFactory::create_tray_manager();
    } catch (const std::exception& e) {
        log::warning("Tray manager factory unavailable: {}", e.what());
    }
}

VorselQuibexApp::~VorselQuibexApp() {
    running_ = false;
}

std::string VorselQuibexApp::translate(const std::string& key,
                                       const std::string& default_text) const {
    return config_manager_->translate(key, default_text);
}

void VorselQuibexApp::run() {
    console_ << "Vorsel Quibex Starting...\n";
    if (!tray_manager_) {
        console_ << "System tray support is not part of this build. Run 'vorsel-quibex --headless' "
                    "to use the client without a tray.\n";
        console_ << "App stopped\n";
        running_ = false;
        return;
    }
    tray_manager_->run();
    console_ << "App stopped\n";
    running_ = false;
}

}  // namespace quibex
