#include "notifications/desktop_notification_service.h"

#include <array>
#include <string_view>

#include "common/strings.h"
#include "config/config_store.h"
#include "logging/log.h"

namespace quibex {

namespace {

constexpr std::array<std::string_view, 4> NETWORK_TERMS = {"unreachable", "network error",
                                                           "offline", "server not reachable"};
constexpr std::array<std::string_view, 4> SIGNED_OUT_PASS_TERMS = {"restored", "failed",
                                                                   "verbinding", "Aanmelden"};

bool is_network_notice(const std::string& title, const std::string& message) {
    const std::string text = title + " " + message;
    for (auto term : NETWORK_TERMS)
        if (icontains(text, term))
            return true;
    return false;
}

bool has_signed_out_pass_term(const std::string& title) {
    for (auto term : SIGNED_OUT_PASS_TERMS)
        if (icontains(title, term))
            return true;
    return false;
}

}  // namespace

DesktopNotificationService::DesktopNotificationService(bool available,
                                                       std::shared_ptr<ConfigStore> store,
                                                       std::ostream& out)
    : BaseNotificationService(out), enabled_(available), store_(std::move(store)) {}

void DesktopNotificationService::notify(const std::string& title, const std::string& message,
                                        const std::string& level) {
    deliver(title, message, false, level);
}

void DesktopNotificationService::show_notification(const std::string& title,
                                                   const std::string& message, bool use_keys) {
    deliver(title, message, use_keys, "info");
}

void DesktopNotificationService::on_disabled_notice(const std::string&, const std::string&,
                                                    const std::string&) {}

bool DesktopNotificationService::passes_sign_in_filter(const std::string& title) {
    if (!store_)
        return true;
    try {
        store_->load_config();
        if (trim(store_->token()).empty() && !has_signed_out_pass_term(title)) {
            log::debug("Notification suppressed (user not authenticated/token missing): {}", title);
            return false;
        }
    } catch (const std::exception& e) {
        // A store that cannot be read must not silence failures the user needs to see.
        log::debug("Auth check in notification manager failed: {}", e.what());
    }
    return true;
}

void DesktopNotificationService::deliver(const std::string& title, const std::string& message,
                                         bool use_keys, const std::string& level) {
    if (!enabled_.load()) {
        log::debug("[notify] {} - {}", title, message);
        on_disabled_notice(title, message, level);
        return;
    }
    if (is_network_notice(title, message)) {
        log::debug("Notification suppressed (network/connection related): {}", title);
        return;
    }
    if (!passes_sign_in_filter(title))
        return;
    try {
        if (use_keys && store_) {
            show_on_desktop(store_->translate(title, title), store_->translate(message, message));
        } else {
            show_on_desktop(title, message);
        }
    } catch (const std::exception& e) {
        // Only the thread that turns the service off reports it.
        if (enabled_.exchange(false))
            log::error("Desktop notifications failed; notifications are disabled: {}", e.what());
        on_disabled_notice(title, message, level);
    }
}

}  // namespace quibex
