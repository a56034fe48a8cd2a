#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "update/pending_update.h"

namespace quibex {

class BackgroundWork;
class BaseUpdateClient;

// The update the tray knows of (from the last check or the cache at start) and the check the
// user asks for from the menu.
class UpdateCheck {
  public:
    struct Hooks {
        BackgroundWork* background = nullptr;
        // A keyed notice: title key, message key, placeholder values.
        std::function<void(const std::string&, const std::string&, const std::vector<std::string>&)>
            notify;
        // A new update was found: the menu gains "Download Update" and its window opens.
        std::function<void()> refresh_menu;
        std::function<void()> offer_update;
    };

    // `client` may be empty: this platform or build does not update itself.
    UpdateCheck(std::shared_ptr<BaseUpdateClient> client, Hooks hooks);

    std::shared_ptr<BaseUpdateClient> client() const { return client_; }
    std::optional<PendingUpdate> pending() const;
    void set_pending(std::optional<PendingUpdate> update);
    // Checks on a background thread and says what it found.
    void check_now();

  private:
    std::shared_ptr<BaseUpdateClient> client_;
    Hooks hooks_;
    mutable std::mutex mutex_;
    std::optional<PendingUpdate> pending_;
};

}  // namespace quibex
