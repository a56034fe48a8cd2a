/*
 * Decides whether a notice may reach the desktop and keeps those the desktop refuses. The three
 * public ways to send a notice lead to deliver, which filters, translates keys, queues the notice
 * and then tries to empty the queue from the front. New notices thus take the same path as held
 * ones, and a retry runs just the last step. One mutex guards the queue and the failure flag, and
 * stays locked while the desktop is called.
 */
#include "notifications/desktop_notification_service.h"

#include <array>
#include <string_view>

#include "common/strings.h"
#include "config/config_store.h"
#include "config/store_texts.h"
#include "logging/log.h"

namespace quibex {

namespace {

// Each term with its Dutch counterpart, so that both languages are filtered alike.
constexpr std::array<std::string_view, 7> NETWORK_TERMS = {
    "unreachable",  "network error", "offline",        "server not reachable",
    "onbereikbaar", "netwerkfout",   "niet bereikbaar"};
constexpr std::array<std::string_view, 9> SIGNED_OUT_PASS_TERMS = {
    "restored",   "hersteld", "failed",  "mislukt",  "connection",
    "verbinding", "sign-in",  "sign in", "aanmelden"};

bool is_network_notice(const std::string& title, const std::string& message) {
    // The space keeps a title ending in "off" and a message starting with "line" from reading as
    // "offline".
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

// texts_ is built from the member store_, as the parameter has been moved from by then; this
// relies on store_ being declared before texts_.
DesktopNotificationService::DesktopNotificationService(bool available,
                                                       std::shared_ptr<ConfigStore> store,
                                                       std::ostream& out)
    : BaseNotificationService(out),
      enabled_(available),
      store_(std::move(store)),
      texts_(store_ ? open_texts(*store_) : nullptr) {}

void DesktopNotificationService::notify(const std::string& title, const std::string& message,
                                        const std::string& level) {
    deliver(title, message, false, level, false);
}

void DesktopNotificationService::show_notification(const std::string& title,
                                                   const std::string& message, bool use_keys) {
    deliver(title, message, use_keys, "info", false);
}

void DesktopNotificationService::notify_answer(const std::string& title, const std::string& message,
                                               const std::string& level) {
    deliver(title, message, false, level, true);
}

void DesktopNotificationService::on_disabled_notice(const std::string&, const std::string&,
                                                    const std::string&) {}

std::size_t DesktopNotificationService::held_count() const {
    std::lock_guard lock(show_mutex_);
    return held_.size();
}

bool DesktopNotificationService::passes_sign_in_filter(const std::string& title) {
    if (!store_)
        return true;
    try {
        store_->load_config();
        // A token of only blanks counts as signed out. "Update ready" is then dropped while
        // "Install failed" passes.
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

// The caller must hold show_mutex_. An empty queue counts as success.
bool DesktopNotificationService::show_held_locked() {
    while (!held_.empty()) {
        try {
            show_on_desktop(held_.front().title, held_.front().message, held_.front().level);
        } catch (const std::exception& e) {
            log::debug("Held notice still not shown: {}", e.what());
            return false;
        }
        // Removed only after it was shown, so a throw leaves the notice at the front for the next
        // try.
        held_.pop_front();
    }
    if (failing_) {
        failing_ = false;
        log::info("Desktop notifications work again");
    }
    return true;
}

// Held notices passed the filters when they arrived and aren't judged again.
bool DesktopNotificationService::retry_held() {
    std::lock_guard lock(show_mutex_);
    return show_held_locked();
}

void DesktopNotificationService::deliver(const std::string& title, const std::string& message,
                                         bool use_keys, const std::string& level,
                                         bool answers_user) {
    if (!enabled_.load()) {
        log::debug("[notify] {} - {}", title, message);
        on_disabled_notice(title, message, level);
        return;
    }
    if (!answers_user) {
        if (is_network_notice(title, message)) {
            log::debug("Notification suppressed (network/connection related): {}", title);
            return;
        }
        if (!passes_sign_in_filter(title))
            return;
    }
    Held notice{title, message, notice_level(level)};
    // Translated only now, so the filters above judged the keys, not the texts.
    if (use_keys && store_) {
        notice.title = texts_->translate(title, title);
        notice.message = texts_->translate(message, message);
    }
    std::lock_guard lock(show_mutex_);
    // Older notices first: a notice must not overtake one the desktop has not taken yet.
    held_.push_back(std::move(notice));
    // With five held, a sixth pushes out the oldest before the desktop is tried, so the newest is
    // kept.
    if (held_.size() > MAX_HELD)
        held_.pop_front();
    if (show_held_locked())
        return;
    // A desktop that fails once may be back in a moment: nothing is turned off, and the user
    // still gets the notice on the console meanwhile.
    if (!failing_) {
        // Logged once per outage; show_held_locked clears the flag when the queue empties.
        failing_ = true;
        log::error(
            "Desktop notice could not be shown; held until the desktop takes notices "
            "again: {}",
            title);
    }
    // Runs with show_mutex_ still held, so an override must not call held_count or notify here:
    // std::mutex can't be locked twice by one thread.
    on_disabled_notice(title, message, level);
}

}  // namespace quibex
