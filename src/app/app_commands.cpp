// What the tray's menu items do.
#include <filesystem>

#include "app/placeholders.h"
#include "app/upload_outcome.h"
#include "app/vorsel_quibex_app.h"
#include "auth/auth_app.h"
#include "common/constants.h"
#include "common/path_text.h"
#include "common/strings.h"
#include "logging/log.h"
#include "pipeline/upload_scheduler.h"
#include "platform/open_folder.h"
#include "update/base_update_client.h"

namespace quibex {

namespace fs = std::filesystem;

void VorselQuibexApp::show_notification(const std::string& title, const std::string& message,
                                        bool keys, const std::vector<std::string>& fmt_args) {
    const std::string level = icontains(title, "error") ? "error" : "info";
    if (!keys) {
        notifier_->notify(title, message, level);
        return;
    }
    const std::string t = translate(title, title);
    std::string m = translate(message, message);
    if (!fmt_args.empty())
        m = fill_placeholders(m, fmt_args);
    try {
        notifier_->notify(t, m, level);
    } catch (const std::exception&) {
        console_ << "Notification failed: " << t << " :: " << m << std::endl;
    }
}

void VorselQuibexApp::upload_now() {
    console_ << "Upload Now button clicked" << std::endl;
    try {
        const auto [reachable, valid] = auth_app_->validate_token();
        server_reachable_ = reachable;
        auth_valid_ = valid;
        if (!reachable) {
            console_ << "Upload blocked - server unreachable" << std::endl;
            show_notification("Connection Warning", "Upload server not reachable");
            log::warning("Server may be unreachable or returning error status, Upload blocked");
            refresh_tray_menu();
            return;
        }
        if (!valid) {
            console_ << "Token invalid - launching auth subprocess" << std::endl;
            show_notification("sign_in_required", "sign_in_prompt", true);
            refresh_tray_menu();
            spawn_auth_dialog();
            return;
        }
    } catch (const std::exception& e) {
        log::debug("Upload pre-check failed (upload goes ahead): {}", e.what());
    }
    start_background([this] { run_manual_upload(); });
}

void VorselQuibexApp::run_manual_upload() {
    try {
        set_tray_status("uploading");
        show_tooltip(TooltipForm::Upcoming);
        console_ << "Starting manual upload..." << std::endl;
        cancel_event_.clear();
        const auto [success, failed] = upload_scheduler_->manual_upload(
            [this](const std::string& message, int current, int total) {
                console_ << message << " (" << current << "/" << total << ")" << std::endl;
            },
            60, &cancel_event_);
        try {
            upload_scheduler_->reset_schedule_timer();
            console_ << "Auto-upload timer reset (manual upload performed)" << std::endl;
        } catch (const std::exception& e) {
            console_ << "Timer reset failed: " << e.what() << std::endl;
        }
        const int total = success + failed;
        console_ << "Upload results - Success: " << success << ", Failed: " << failed
                 << ", Total: " << total << std::endl;
        const UploadOutcome outcome = describe_upload_outcome(success, failed);
        console_ << outcome.console_line << std::endl;
        show_notification(outcome.title_key, outcome.message_key, true, outcome.args);
    } catch (const std::exception& e) {
        console_ << "Upload error: " << e.what() << std::endl;
        show_notification("upload_error_title", "upload_error_message", true);
        set_tray_status("error");
    }
    set_tray_status("idle");
    show_tooltip(TooltipForm::Finished);
    // A failed file makes "Retry Failed Uploads" appear.
    refresh_tray_menu();
}

void VorselQuibexApp::retry_failed() {
    const int count = upload_scheduler_->retry_failed_uploads();
    if (count > 0)
        show_notification(
            translate("retry_status_title", "Retry Status"),
            fill_placeholders(translate("retry_status_message", "Retrying {} failed file(s)"),
                              {std::to_string(count)}));
    refresh_tray_menu();
}

void VorselQuibexApp::retry_connection_and_refresh() {
    console_ << "Retrying connection and refreshing state..." << std::endl;
    const auto [reachable, valid] = validate_auth_startup();
    server_reachable_ = reachable;
    auth_valid_ = valid;
    if (reachable) {
        show_notification(translate("connection_restored_title", "Connection Restored"),
                          translate("connection_restored_message", "Server is now reachable"));
        if (!valid)
            spawn_auth_dialog();
    } else {
        show_notification(translate("connection_failed_title", "Connection Failed"),
                          translate("connection_failed_message", "Server still unreachable"));
    }
    refresh_tray_menu();
}

void VorselQuibexApp::open_folder(const std::string& folder_type) {
    const fs::path target = folder_for(folder_type);
    try {
        if (folder_type == "ftps" && !fs::exists(target)) {
            refresh_tray_menu();
            return;
        }
        fs::create_directories(target);
        log::info("Opening location ({}): {}", folder_type, path_utf8(target));
        if (options_.open_folder)
            options_.open_folder(target);
        else
            platform::open_folder(target);
    } catch (const std::exception& e) {
        log::error("Failed to open folder {}: {}", path_utf8(target), e.what());
        show_notification("error", std::string("Could not open folder: ") + e.what());
    }
}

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
    refresh_tray_menu();
}

void VorselQuibexApp::toggle_schedule() {
    if (!upload_scheduler_)
        return;
    const bool enabled = !upload_scheduler_->schedule_enabled();
    upload_scheduler_->set_schedule_enabled(enabled);
    show_notification("upload_schedule", enabled ? "schedule_enabled" : "schedule_disabled", true);
    refresh_tray_menu();
}

void VorselQuibexApp::check_for_updates_manual() {
    if (!update_client_) {
        show_notification("update_error", "update_client_not_available", true);
        return;
    }
    start_background([this] {
        try {
            log::info("Manual update check initiated");
            const std::optional<PendingUpdate> update = update_client_->check_for_updates();
            if (update) {
                set_pending_update(update);
                const std::string version = update->version.empty() ? "Unknown" : update->version;
                // The manifest carries no criticality; a record never claims it.
                show_notification("update_available_title", "update_available_message", true,
                                  {version});
                refresh_tray_menu();
                download_and_install_update();
            } else {
                show_notification("no_updates", "latest_version_running", true,
                                  {std::string(VERSION)});
            }
        } catch (const std::exception& e) {
            log::error("Manual update check failed: {}", e.what());
            show_notification("update_error", "update_check_failed", true, {e.what()});
        }
    });
}

}  // namespace quibex
