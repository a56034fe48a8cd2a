/*
 * Runs the update check asked for from the menu and remembers the update found. The service call
 * happens on a background thread and its answer comes back as a notice, while a mutex guards the
 * pending update that other threads read.
 */
#include "app/update_check.h"

#include "app/background_work.h"
#include "common/constants.h"
#include "logging/log.h"
#include "update/base_update_client.h"

namespace quibex {

UpdateCheck::UpdateCheck(std::shared_ptr<BaseUpdateClient> client, Hooks hooks)
    : client_(std::move(client)), hooks_(std::move(hooks)) {}

std::optional<PendingUpdate> UpdateCheck::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void UpdateCheck::set_pending(std::optional<PendingUpdate> update) {
    std::lock_guard lock(mutex_);
    pending_ = std::move(update);
}

void UpdateCheck::check_now() {
    if (!client_) {
        hooks_.notify("update_error", "update_client_not_available", {});
        return;
    }
    // The task captures this, so the object has to outlive the background work.
    hooks_.background->start([this] {
        try {
            log::info("Manual update check initiated");
            const std::optional<PendingUpdate> update = client_->check_for_updates();
            if (update) {
                // Stored before the menu is rebuilt, because the rebuilt menu offers the download
                // only when pending() holds an update. A check that finds nothing leaves an
                // earlier record in place.
                set_pending(update);
                const std::string version = update->version.empty() ? "Unknown" : update->version;
                // The manifest carries no criticality; a record never claims it.
                hooks_.notify("update_available_title", "update_available_message", {version});
                hooks_.refresh_menu();
                hooks_.offer_update();
            } else {
                hooks_.notify("no_updates", "latest_version_running", {std::string(VERSION)});
            }
        } catch (const std::exception& e) {
            log::error("Manual update check failed: {}", e.what());
            hooks_.notify("update_error", "update_check_failed", {e.what()});
        }
    });
}

}  // namespace quibex
