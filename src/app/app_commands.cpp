// What the tray's menu items do.
#include <csignal>
#include <filesystem>

#include "app/notice_level.h"
#include "app/service_problem.h"
#include "app/upload_locations.h"
#include "app/upload_outcome.h"
#include "app/vorsel_quibex_app.h"
#include "auth/auth_app.h"
#include "auth/validation_message.h"
#include "common/constants.h"
#include "common/path_text.h"
#include "common/strings.h"
#include "localization/placeholders.h"
#include "logging/log.h"
#include "pipeline/upload_scheduler.h"
#include "platform/open_folder.h"
#include "update/base_update_client.h"

namespace quibex {

namespace fs = std::filesystem;

void VorselQuibexApp::post_notice(const std::string& title, const std::string& message,
                                  const std::string& level, bool answers_user) {
    // Sent from the notices' own thread: a desktop service that does not answer holds up the
    // next notice, never the menu.
    notices_.post([this, title, message, level, answers_user] {
        // An exception must not leave the job on the notices' thread, so a notice that cannot be
        // shown is printed to the console instead.
        try {
            if (answers_user)
                notifier_->notify_answer(title, message, level);
            else
                notifier_->notify(title, message, level);
        } catch (const std::exception&) {
            console_ << "Notification failed: " << title << " :: " << message << std::endl;
        }
        // Runs after success and failure alike, since either may leave a notice held in the
        // service.
        retry_held_notices_later();
    });
}

// With keys false, title and message are finished text and fmt_args is ignored. With keys true
// both are looked up as translation keys, and a key without a translation is shown as it stands.
void VorselQuibexApp::show_notification(const std::string& title, const std::string& message,
                                        bool keys, const std::vector<std::string>& fmt_args) {
    // The level is taken from the title as passed, before translation, so for a key it does not
    // depend on the language.
    const std::string level = notice_level_for_title(title);
    if (!keys) {
        post_notice(title, message, level, false);
        return;
    }
    std::string m = translate(message, message);
    // Without arguments the text is left alone, so braces in it are not treated as placeholders.
    if (!fmt_args.empty())
        m = fill_placeholders(m, fmt_args);
    post_notice(translate(title, title), m, level, false);
}

// The reply to something the user just did: it goes out through notify_answer, where
// show_notification uses notify. Title and message are looked up as keys, with the given text
// itself as fallback, which lets a caller pass plain text too. An empty level means that the title
// key decides.
void VorselQuibexApp::answer(const std::string& title_key, const std::string& message_key,
                             const std::vector<std::string>& args, std::string level) {
    if (level.empty())
        level = notice_level_for_title(title_key);
    std::string message = translate(message_key, message_key);
    if (!args.empty())
        message = fill_placeholders(message, args);
    post_notice(translate(title_key, title_key), message, level, true);
}

void VorselQuibexApp::retry_held_notices_later() {
    // A notice the desktop could not take waits in the service; it is offered again every
    // 15 s until the desktop takes it (a daemon that comes back, Explorer restarted).
    if (!running_ || !notifier_->has_held())
        return;
    // Every posted notice comes through here, possibly while a retry is already waiting. The flag,
    // read and set under the mutex, keeps it to one armed timer.
    std::lock_guard lock(notice_retry_mutex_);
    if (notice_retry_armed_)
        return;
    notice_retry_armed_ = true;
    notice_retry_ = timers_->start(std::chrono::seconds(15), [this] {
        {
            // The flag is cleared first so that the call below can arm the next round. The inner
            // scope releases the mutex before that call, which would otherwise lock it a second
            // time on the same thread.
            std::lock_guard relock(notice_retry_mutex_);
            notice_retry_armed_ = false;
        }
        if (running_ && !notifier_->retry_held())
            retry_held_notices_later();
    });
}

// Reports on the most recent validation, so it belongs after a token check. Where that outcome has
// no text of its own, the general connection message is used.
void VorselQuibexApp::answer_service_problem(const std::string& title_key) {
    const ValidationOutcome outcome = auth_app_->last_validation();
    const std::optional<KeyedText> problem = service_problem_text(outcome);
    if (problem)
        answer(title_key, problem->key, problem->args, "error");
    else
        answer(title_key, "connection_failed_message", {}, "error");
}

// The token check and the upload can take long, so they run in the background and the menu click
// returns at once.
void VorselQuibexApp::upload_now() {
    console_ << "Upload Now button clicked" << std::endl;
    background_.start([this] { check_and_upload(); });
}

// Checks the token before a manual upload. An unreachable service or an invalid token ends here
// with an answer to the user. An exception in the check does not stop the upload, because the
// cycle does its own token check and reports Blocked if that refuses.
void VorselQuibexApp::check_and_upload() {
    try {
        const auto [reachable, valid] = auth_app_->validate_token();
        state_.set({reachable, valid});
        if (!reachable) {
            // What the service really said: a 500 or a 429 is not "unreachable".
            console_ << "Upload blocked - " << validation_problem(auth_app_->last_validation())
                     << std::endl;
            answer_service_problem("upload_blocked_title");
            log::warning("Server may be unreachable or returning error status, Upload blocked");
            presenter_->refresh_menu();
            return;
        }
        if (!valid) {
            console_ << "Token invalid - launching auth subprocess" << std::endl;
            // The answer and the menu refresh come before the window. The running_ test follows
            // them because the user may have quit while the check was under way, and no window
            // should open then.
            answer("sign_in_required", "sign_in_prompt");
            presenter_->refresh_menu();
            if (running_)
                windows_->open_sign_in();
            return;
        }
    } catch (const std::exception& e) {
        log::debug("Upload pre-check failed (upload goes ahead): {}", e.what());
    }
    if (!running_)
        return;
    // A second click while the first upload runs must neither start another cycle (it would
    // find every file taken and say "Nothing to upload") nor put the idle picture up.
    if (manual_upload_running_.exchange(true)) {
        answer("upload_running_title", "upload_running_message");
        return;
    }
    // Reached only by the call that changed the flag from false to true; exchange tests and sets
    // in one step, so two quick clicks cannot both get here. run_manual_upload clears the flag
    // when it is done.
    run_manual_upload();
}

// Runs one cycle and turns its result into console lines, one answer to the user and the final
// tray status. It expects manual_upload_running_ to be set by the caller and clears it near the
// end.
void VorselQuibexApp::run_manual_upload() {
    presenter_->set_status("uploading");
    presenter_->show_tooltip(TooltipForm::Upcoming);
    console_ << "Starting manual upload..." << std::endl;
    cancel_event_.clear();
    // The progress callback only prints, for example "name (3/10)". The cycle also gets the cancel
    // event, which quit_app sets to cut it short.
    const ManualCycle cycle = upload_scheduler_->run_manual_cycle(
        [this](const std::string& message, int current, int total) {
            console_ << message << " (" << current << "/" << total << ")" << std::endl;
        },
        60, &cancel_event_);
    bool failures = false;
    switch (cycle.kind) {
        case ManualCycle::Kind::CouldNotRun:
            // Nothing was sent and no file failed: the cause is what the user needs to hear.
            console_ << "Upload could not run - "
                     << (cycle.folder.empty()
                             ? cycle.error
                             : "cannot use the folder " + cycle.folder + ": " + cycle.error)
                     << std::endl;
            // Without a folder the error text itself goes in as the message and is shown unchanged
            // if it has no translation. With a folder, the folder and the error are filled into a
            // translated sentence.
            if (cycle.folder.empty())
                answer("upload_could_not_run_title", cycle.error, {}, "error");
            else
                answer("upload_could_not_run_title", "upload_folder_unusable",
                       {cycle.folder, cycle.error}, "error");
            failures = true;
            break;
        case ManualCycle::Kind::Blocked: {
            // The token check inside the cycle said no: not "Nothing to upload" while files
            // wait.
            const ValidationOutcome outcome = auth_app_->last_validation();
            console_ << "Upload blocked - " << validation_problem(outcome) << std::endl;
            // Both kinds call for a new sign-in, so the state becomes reachable but not valid.
            // Other outcomes are reported as a problem of the service.
            if (outcome.kind == ValidationOutcome::Kind::Refused ||
                outcome.kind == ValidationOutcome::Kind::NoToken) {
                state_.set({true, false});
                answer("sign_in_required", "sign_in_prompt");
            } else {
                // Only reachability changes here. The token's last known validity is kept, because
                // this outcome is not a refusal of the token.
                state_.reachable = false;
                answer_service_problem("upload_blocked_title");
                // Nothing failed in this cycle, but files from earlier ones may still wait in the
                // failed queue, and then the error picture has to stay. If the queue cannot be
                // counted, the status falls back to idle.
                try {
                    failures = upload_scheduler_->failed_queue().count() > 0;
                } catch (const std::exception&) {
                    failures = false;
                }
            }
            break;
        }
        case ManualCycle::Kind::Ran: {
            // Has its own try block so that a failed timer reset is only printed and the user
            // still gets the upload result.
            try {
                upload_scheduler_->reset_schedule_timer();
                console_ << "Auto-upload timer reset (manual upload performed)" << std::endl;
            } catch (const std::exception& e) {
                console_ << "Timer reset failed: " << e.what() << std::endl;
            }
            console_ << "Upload results - Success: " << cycle.delivered
                     << ", Failed: " << cycle.failed
                     << ", Total: " << cycle.delivered + cycle.failed << std::endl;
            const UploadOutcome outcome = describe_upload_outcome(cycle.delivered, cycle.failed);
            console_ << outcome.console_line << std::endl;
            answer(outcome.title_key, outcome.message_key, outcome.args);
            // One failed file is enough: 4 delivered and 1 failed still ends in the error status.
            failures = cycle.failed > 0;
            break;
        }
    }
    // The error picture stays while failed files wait: until a good upload or a retry.
    presenter_->set_status(failures ? "error" : "idle");
    // Cleared only after the final status is set. The other way round, a new click could start a
    // cycle and have its "uploading" status overwritten by this one.
    manual_upload_running_ = false;
    presenter_->show_tooltip(TooltipForm::Finished);
    // A failed file makes "Retry Failed Uploads" appear; a refused sign-in changes the menu.
    presenter_->refresh_menu();
}

// The status returns to idle even if nothing was queued, but the notice appears only for a count
// above zero. Its texts are translated and filled here, for example with 3, so show_notification
// gets finished text and not keys.
void VorselQuibexApp::retry_failed() {
    const int count = upload_scheduler_->retry_failed_uploads();
    presenter_->set_status("idle");
    if (count > 0)
        show_notification(
            translate("retry_status_title", "Retry Status"),
            fill_placeholders(translate("retry_status_message", "Retrying {} failed file(s)"),
                              {std::to_string(count)}));
    presenter_->refresh_menu();
}

void VorselQuibexApp::retry_connection_and_refresh() {
    console_ << "Retrying connection and refreshing state..." << std::endl;
    background_.start([this] { refresh_connection(); });
}

// Unlike check_and_upload, this reports success as well. A reachable service with an invalid token
// gives the restored notice and then the sign-in window; an unreachable one gives the specific
// problem.
void VorselQuibexApp::refresh_connection() {
    const auto [reachable, valid] = validate_auth_startup();
    state_.set({reachable, valid});
    if (reachable) {
        show_notification(translate("connection_restored_title", "Connection Restored"),
                          translate("connection_restored_message", "Server is now reachable"));
        if (!valid && running_)
            windows_->open_sign_in();
    } else {
        answer_service_problem("connection_failed_title");
    }
    presenter_->refresh_menu();
}

void VorselQuibexApp::open_folder(const std::string& folder_type) {
    const fs::path target = location_folder(*config_, folder_type);
    try {
        // The "ftps" folder is never created from here: if it is missing, only the menu is
        // refreshed. Folders of other types are created on demand below.
        if (folder_type == "ftps" && !fs::exists(target)) {
            presenter_->refresh_menu();
            return;
        }
        fs::create_directories(target);
        log::info("Opening location ({}): {}", folder_type, path_utf8(target));
        // A function supplied in the options takes the place of the platform's own way of opening
        // a folder.
        if (options_.open_folder)
            options_.open_folder(target);
        else
            platform::open_folder(target);
    } catch (const std::exception& e) {
        log::error("Failed to open folder {}: {}", path_utf8(target), e.what());
        answer("error", "open_folder_failed", {path_utf8(target)}, "error");
    }
}

// The direction is read from the platform on every call and not from a remembered value, so a
// change made outside the program is respected. The menu is refreshed after success, failure or an
// exception, but not where autostart is unsupported.
void VorselQuibexApp::toggle_autostart() {
    try {
        if (!platform_manager_ || !platform_manager_->is_autostart_supported()) {
            show_notification("autostart_error", "autostart_not_supported", true);
            return;
        }
        if (platform_manager_->is_autostart_enabled()) {
            const bool ok = platform_manager_->setup_autostart(false, {});
            show_notification("autostart", ok ? "autostart_disabled" : "autostart_disable_failed",
                              true);
        } else {
            // Started at sign-in, the program must read the same configuration as now.
            std::vector<std::string> arguments;
            // The path is made absolute because a start at sign-in may have a different working
            // directory, where a relative path would point elsewhere.
            if (options_.config_file)
                arguments = {"--config", path_utf8(fs::absolute(*options_.config_file))};
            const bool ok = platform_manager_->setup_autostart(true, arguments);
            show_notification("autostart", ok ? "autostart_enabled" : "autostart_enable_failed",
                              true);
        }
    } catch (const std::exception& e) {
        log::error("Autostart toggle error: {}", e.what());
        show_notification("autostart_error", "autostart_unexpected_error", true);
    }
    presenter_->refresh_menu();
}

void VorselQuibexApp::toggle_schedule() {
    if (!upload_scheduler_)
        return;
    // The new value is the opposite of what the scheduler reports now, and the same value selects
    // the notice.
    const bool enabled = !upload_scheduler_->schedule_enabled();
    upload_scheduler_->set_schedule_enabled(enabled);
    show_notification("upload_schedule", enabled ? "schedule_enabled" : "schedule_disabled", true);
    presenter_->refresh_menu();
}

// Returns true only if the update window really opened. A missing update is reported before the
// platform check, so the Windows-only message appears only when there is an update to install.
bool VorselQuibexApp::offer_update() {
    const std::optional<PendingUpdate> update = updates_->pending();
    if (!update) {
        show_notification("no_update", "no_pending_update", true);
        return false;
    }
    if (!is_windows()) {
        show_notification("update_error", "update_windows_only", true);
        return false;
    }
    InProcessUpdateWindow window;
    window.client = updates_->client();
    window.update = *update;
    window.localizer = texts_;
    window.quit_application = [this] { quit_app(); };
    const bool opened = windows_->open_update(window);
    // Remembers the offer only when an open sign-in window goes with the refusal; a failure for
    // another reason leaves nothing waiting.
    update_offer_waiting_ = !opened && windows_->sign_in_open();
    return opened;
}

// The order matters: running_ goes false first, because background work tests it before opening
// windows or arming timers again. Then windows, manual upload and reminder are told to end, and
// the scheduler and the tray are stopped last.
void VorselQuibexApp::quit_app() {
    console_ << "Shutting down..." << std::endl;
    running_ = false;
    windows_->stop();
    cancel_event_.set();
    reminder_->cancel();
    windows_->close_all();
    // The icon and the windows go now; the process waits for the session end only as long as
    // end_session_wait allows, after the tray loop (or below, where there is none).
    end_session_in_background();
    try {
        // A scheduler that fails to stop is logged and must not keep the rest of the shutdown from
        // running.
        upload_scheduler_->stop();
    } catch (const std::exception& e) {
        log::error("Stopping the scheduler failed: {}", e.what());
    }
    TrayManager* tray = presenter_->tray();
    // With no icon there is no tray loop whose end would finish the process, so it waits for the
    // session end and exits here.
    if (tray == nullptr || !presenter_->icon_shown()) {
        end_session_wait();
        exit_now(0);
        return;
    }
    try {
        tray->stop();
    } catch (const std::exception& e) {
        // The loop may still be running after a failed stop, so the process is ended directly, as
        // in the case without an icon.
        console_ << "Quit error: " << e.what() << std::endl;
        end_session_wait();
        exit_now(0);
        return;
    }
    windows_->request_sign_in_end();
}

// Only SIGINT ends the session: it is started early, so that it runs while the windows close, and
// waited for just before the exit. Other signals, such as SIGTERM, leave the session alone and
// exit without that wait.
void VorselQuibexApp::on_termination_signal(int signal_number) {
    console_ << "\nReceived signal " << signal_number << ", shutting down..." << std::endl;
    running_ = false;
    if (signal_number == SIGINT)
        end_session_in_background();
    windows_->stop();
    windows_->request_sign_windows_end();
    try {
        // Whatever cancelling the reminder throws is dropped, so that the exit below is still
        // reached.
        reminder_->cancel();
    } catch (const std::exception&) {
    }
    if (signal_number == SIGINT)
        end_session_wait();
    // Before the icon exists there is no loop to end either: a signal during start-up must
    // still end the process.
    exit_now(0);
}

}  // namespace quibex
