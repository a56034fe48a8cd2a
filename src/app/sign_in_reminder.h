#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/one_shot_timer.h"

namespace quibex {

class ConfigStore;

// At the interval the user chose ("auth_reprompt_interval"), checks the token and brings the
// sign-in window back while the user is signed out. At most one check is ever pending.
class SignInReminder {
  public:
    struct Hooks {
        // (service reachable, token valid); may block on the network.
        std::function<std::pair<bool, bool>()> check;
        // Opens the sign-in window.
        std::function<void()> prompt;
        // After every check: what the menu offers may have changed.
        std::function<void()> refresh_menu;
        // False once the application is shutting down: nothing is started then.
        std::function<bool()> running;
    };

    SignInReminder(std::shared_ptr<ConfigStore> config, std::shared_ptr<TimerService> timers,
                   Hooks hooks);
    ~SignInReminder();
    SignInReminder(const SignInReminder&) = delete;
    SignInReminder& operator=(const SignInReminder&) = delete;

    // The chosen interval's key; the default for a missing or unknown one.
    std::string interval() const;
    // Saves the choice (a failed save is logged) and restarts the wait.
    void set_interval(const std::string& key);
    // Cancels a pending check and starts a new wait of the chosen interval ("never": none).
    void restart();
    void cancel();

  private:
    void tick();

    std::shared_ptr<ConfigStore> config_;
    std::shared_ptr<TimerService> timers_;
    Hooks hooks_;
    std::mutex mutex_;
    std::shared_ptr<TimerHandle> timer_;
};

}  // namespace quibex
