/*
 * Runs a chain of one-shot timers: restart() arms one wait, tick() does the check when it ends,
 * prompts if needed and calls restart() for the next. The interval is read from the configuration
 * at each restart, so a new choice needs no other state. mutex_ guards timer_.
 */
#include "app/sign_in_reminder.h"

#include "common/constants.h"
#include "config/config_store.h"
#include "logging/log.h"

namespace quibex {

SignInReminder::SignInReminder(std::shared_ptr<ConfigStore> config,
                               std::shared_ptr<TimerService> timers, Hooks hooks)
    : config_(std::move(config)), timers_(std::move(timers)), hooks_(std::move(hooks)) {}

SignInReminder::~SignInReminder() {
    cancel();
}

std::string SignInReminder::interval() const {
    // A stored key counts only if it is among the options; an unknown key or a failed read ends at
    // the default below.
    try {
        const std::string key = config_->get(key::auth_reprompt_interval, "");
        for (const RepromptOption& option : AUTH_REPROMPT_OPTIONS)
            if (option.key == key)
                return key;
    } catch (const std::exception&) {
    }
    return std::string(AUTH_REPROMPT_DEFAULT);
}

void SignInReminder::set_interval(const std::string& key) {
    try {
        config_->set(key::auth_reprompt_interval, key);
        config_->save_config();
    } catch (const std::exception& e) {
        log::error("Failed saving auth_reprompt_interval: {}", e.what());
    }
    // Runs after a failed save too; the wait then follows whatever config_ returns.
    restart();
}

void SignInReminder::cancel() {
    std::lock_guard lock(mutex_);
    if (timer_)
        timer_->cancel();
    timer_.reset();
}

void SignInReminder::restart() {
    // Cancel and start under one lock: the tick, the menu and the window monitors restart the
    // reminder from their own threads, and at most one timer may ever be pending.
    std::lock_guard lock(mutex_);
    if (timer_)
        timer_->cancel();
    timer_.reset();
    // Checked after the old timer is gone, so a shutdown leaves none pending. The hook runs with
    // mutex_ held and must not call cancel() or restart(), which would deadlock.
    if (hooks_.running && !hooks_.running())
        return;
    const std::string key = interval();
    const RepromptOption& option = reprompt_option(key);
    if (!option.interval_seconds) {
        log::info("Auth reprompt timer: set to 'never' \u2014 no timer started");
        return;
    }
    log::info("Auth reprompt timer: will fire in {}s (interval={})", *option.interval_seconds, key);
    timer_ = timers_->start(std::chrono::seconds(*option.interval_seconds), [this] { tick(); });
}

void SignInReminder::tick() {
    if (hooks_.running && !hooks_.running())
        return;
    bool reachable = false;
    bool valid = false;
    try {
        // Called without mutex_, so a slow network answer does not block a restart() from the
        // menu.
        std::tie(reachable, valid) = hooks_.check();
    } catch (const std::exception& e) {
        log::debug("Auth reprompt validation failed: {}", e.what());
        reachable = false;
        valid = false;
    }
    // Only (reachable, not valid) prompts. An unreachable service or a check that threw says
    // nothing about the token, so no window opens.
    if (!valid && reachable) {
        log::info("Auth reprompt timer fired \u2014 spawning sign-in dialog");
        try {
            hooks_.prompt();
        } catch (const std::exception& e) {
            log::error("Auth reprompt spawn failed: {}", e.what());
        }
    }
    if (hooks_.refresh_menu)
        hooks_.refresh_menu();
    restart();
}

}  // namespace quibex
