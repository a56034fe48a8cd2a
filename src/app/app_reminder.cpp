// The sign-in reminder: at the interval the user chose, check the token and bring the sign-in
// window back while the user is signed out.
#include "app/vorsel_quibex_app.h"
#include "auth/auth_app.h"
#include "common/constants.h"
#include "logging/log.h"

namespace quibex {

std::string VorselQuibexApp::get_reprompt_interval() {
    try {
        const std::string key = config_manager_->get("SETTINGS", "auth_reprompt_interval", "");
        for (const RepromptOption& option : AUTH_REPROMPT_OPTIONS)
            if (option.key == key)
                return key;
    } catch (const std::exception&) {
    }
    return std::string(AUTH_REPROMPT_DEFAULT);
}

void VorselQuibexApp::set_reprompt_interval(const std::string& key) {
    try {
        config_manager_->set("SETTINGS", "auth_reprompt_interval", key);
        config_manager_->save_config();
    } catch (const std::exception& e) {
        log::error("Failed saving auth_reprompt_interval: {}", e.what());
    }
    start_auth_reprompt_timer();
    refresh_tray_menu();
}

void VorselQuibexApp::cancel_reminder() {
    std::lock_guard lock(reminder_mutex_);
    if (auth_reprompt_timer_)
        auth_reprompt_timer_->cancel();
    auth_reprompt_timer_.reset();
}

void VorselQuibexApp::start_auth_reprompt_timer() {
    // Cancel and start under one lock: the tick, the menu and the monitors restart the reminder
    // from their own threads, and at most one timer may ever be pending.
    std::lock_guard lock(reminder_mutex_);
    if (auth_reprompt_timer_)
        auth_reprompt_timer_->cancel();
    auth_reprompt_timer_.reset();
    if (!running_)
        return;
    const std::string key = get_reprompt_interval();
    const RepromptOption& option = reprompt_option(key);
    if (!option.interval_seconds) {
        log::info("Auth reprompt timer: set to 'never' \u2014 no timer started");
        return;
    }
    log::info("Auth reprompt timer: will fire in {}s (interval={})", *option.interval_seconds, key);
    auth_reprompt_timer_ =
        timers_->start(std::chrono::seconds(*option.interval_seconds), [this] { reminder_tick(); });
}

void VorselQuibexApp::reminder_tick() {
    if (!running_)
        return;
    bool reachable = false;
    bool valid = false;
    try {
        std::tie(reachable, valid) = auth_app_->validate_token();
        server_reachable_ = reachable;
        auth_valid_ = valid;
    } catch (const std::exception& e) {
        log::debug("Auth reprompt validation failed: {}", e.what());
        reachable = false;
        valid = false;
    }
    if (!valid && reachable) {
        log::info("Auth reprompt timer fired \u2014 spawning sign-in dialog");
        try {
            spawn_auth_dialog();
        } catch (const std::exception& e) {
            log::error("Auth reprompt spawn failed: {}", e.what());
        }
    }
    // The check may have changed what the menu offers (a token refused since the last look).
    refresh_tray_menu();
    start_auth_reprompt_timer();
}

}  // namespace quibex
