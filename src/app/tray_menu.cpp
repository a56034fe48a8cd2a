#include "app/tray_menu.h"

#include "app/upload_progress_text.h"
#include "common/constants.h"
#include "logging/log.h"

namespace quibex {

std::vector<MenuItem> build_tray_menu(TrayManager& tray, const TrayMenuFacts& facts,
                                      const TrayMenuActions& actions, const Translate& translate) {
    std::vector<MenuItem> items;
    const auto item = [&](const char* key, const char* fallback, std::function<void()> action) {
        return tray.create_menu_item(translate(key, fallback), std::move(action));
    };
    const auto location = [&](const char* key, const char* fallback, const char* folder) {
        return item(key, fallback, [open = actions.open_location, folder] { open(folder); });
    };

    if (const std::string status = menu_status_line(facts, translate); !status.empty()) {
        MenuItem line = tray.create_menu_item(status, [] {});
        line.enabled = false;
        items.push_back(std::move(line));
    }
    if (!facts.reachable)
        items.push_back(item("refresh_app", "Refresh App", actions.refresh_app));
    if (!facts.signed_in && facts.reachable)
        items.push_back(item("sign_in", "Sign In", actions.sign_in));
    if (facts.signed_in) {
        items.push_back(item("start_upload_menu", "Start Upload", actions.start_upload));
        if (facts.failed_files > 0)
            items.push_back(
                item("retry_failed_uploads", "Retry Failed Uploads", actions.retry_failed));
    }
    items.push_back(location("open_upload_location", "Open Upload Location", "upload"));

    std::vector<MenuItem> locations{
        location("backup_location", "Backup", "backup"),
        location("failed_location", "Failed", "failed"),
        location("unsupported_location", "Unsupported Files", "unsupported"),
        location("receipts_location", "Receipts", "receipts"),
    };
    if (facts.ftps_folder)
        locations.push_back(location("ftps_location", "FTPS", "ftps"));
    items.push_back(
        tray.create_submenu(translate("locations_title", "Other Locations"), std::move(locations)));

    std::vector<MenuItem> settings;
    if (facts.update_check) {
        settings.push_back(item("check_updates", "Check for Updates", actions.check_updates));
        if (facts.update_pending)
            settings.push_back(item("download_update", "Download Update", actions.download_update));
    }
    if (facts.autostart)
        settings.push_back(
            *facts.autostart
                ? item("disable_autostart", "Disable Auto Start", actions.toggle_autostart)
                : item("enable_autostart", "Enable Auto Start", actions.toggle_autostart));
    if (facts.schedule_enabled)
        settings.push_back(
            *facts.schedule_enabled
                ? item("disable_schedule", "Disable Auto Upload", actions.toggle_schedule)
                : item("enable_schedule", "Enable Auto Upload", actions.toggle_schedule));
    try {
        std::vector<MenuItem> reminder;
        for (const RepromptOption& option : AUTH_REPROMPT_OPTIONS) {
            const std::string key(option.key);
            reminder.push_back(tray.create_radio_menu_item(
                translate(std::string(option.label_key), std::string(option.fallback_label)),
                [set = actions.set_reminder, key] { set(key); },
                [current = actions.reminder_interval, key] { return current() == key; }));
        }
        settings.push_back(tray.create_submenu(translate("sign_in_reminder", "Sign-In Reminder"),
                                               std::move(reminder)));
    } catch (const std::exception& e) {
        log::debug("Sign-in reminder submenu build failed: {}", e.what());
    }
    if (!settings.empty())
        items.push_back(
            tray.create_submenu(translate("settings_title", "Settings"), std::move(settings)));

    if (facts.signed_in)
        // Translated (English "Sign Out" as before) so a Dutch menu holds no English item.
        items.push_back(item("sign_out_menu", "Sign Out", actions.sign_out));
    items.push_back(item("exit_menu", "Exit", actions.exit));
    return items;
}

}  // namespace quibex
