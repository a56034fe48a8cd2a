#include "app/tray_menu.h"

#include "app/upload_progress_text.h"
#include "common/constants.h"
#include "logging/log.h"

namespace quibex {

std::string resting_tray_status(const TrayMenuFacts& facts) {
    // Unreachable first: signing in needs the service, so the user can do nothing but wait.
    if (!facts.reachable)
        return "waiting";
    if (!facts.signed_in)
        return "signed_out";
    return "idle";
}

namespace {

// Puts the groups one after the other with a separator between two groups; empty groups leave
// no trace, so a menu never starts or ends with a separator nor shows two in a row.
std::vector<MenuItem> join_groups(std::vector<std::vector<MenuItem>> groups) {
    std::vector<MenuItem> items;
    for (auto& group : groups) {
        if (group.empty())
            continue;
        if (!items.empty())
            items.push_back(MenuItem::separator_line());
        for (auto& item : group)
            items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

std::vector<MenuItem> build_tray_menu(TrayManager& tray, const TrayMenuFacts& facts,
                                      const TrayMenuActions& actions, const Translate& translate) {
    const auto item = [&](const char* key, const char* fallback, std::function<void()> action) {
        return tray.create_menu_item(translate(key, fallback), std::move(action));
    };
    const auto location = [&](const char* key, const char* fallback, const char* folder) {
        return item(key, fallback, [open = actions.open_location, folder] { open(folder); });
    };

    std::vector<MenuItem> status;
    if (const std::string line = menu_status_line(facts, translate); !line.empty()) {
        MenuItem text = tray.create_menu_item(line, [] {});
        text.enabled = false;
        status.push_back(std::move(text));
    }

    std::vector<MenuItem> commands;
    if (!facts.reachable)
        commands.push_back(item("refresh_app", "Refresh App", actions.refresh_app));
    if (!facts.signed_in && facts.reachable)
        commands.push_back(item("sign_in", "Sign In", actions.sign_in));
    if (facts.signed_in) {
        commands.push_back(item("start_upload_menu", "Start Upload", actions.start_upload));
        if (facts.failed_files > 0)
            commands.push_back(
                item("retry_failed_uploads", "Retry Failed Uploads", actions.retry_failed));
    }

    std::vector<MenuItem> other_locations{
        location("backup_location", "Backup", "backup"),
        location("failed_location", "Failed", "failed"),
        location("unsupported_location", "Unsupported Files", "unsupported"),
        location("receipts_location", "Receipts", "receipts"),
    };
    if (facts.ftps_folder)
        other_locations.push_back(location("ftps_location", "FTPS", "ftps"));
    std::vector<MenuItem> locations;
    locations.push_back(location("open_upload_location", "Open Upload Location", "upload"));
    locations.push_back(tray.create_submenu(translate("locations_title", "Other Locations"),
                                            std::move(other_locations)));

    std::vector<MenuItem> updates;
    if (facts.update_check) {
        updates.push_back(item("check_updates", "Check for Updates", actions.check_updates));
        if (facts.update_pending)
            updates.push_back(item("download_update", "Download Update", actions.download_update));
    }
    std::vector<MenuItem> preferences;
    if (facts.autostart)
        preferences.push_back(
            *facts.autostart
                ? item("disable_autostart", "Disable Auto Start", actions.toggle_autostart)
                : item("enable_autostart", "Enable Auto Start", actions.toggle_autostart));
    if (facts.schedule_enabled)
        preferences.push_back(
            *facts.schedule_enabled
                ? item("disable_schedule", "Disable Auto Upload", actions.toggle_schedule)
                : item("enable_schedule", "Enable Auto Upload", actions.toggle_schedule));
    // The reminder's choices stand in Settings itself under a greyed heading, not in a submenu
    // of their own: a third level opens wherever the screen has room, at the right edge over
    // the main menu, where it covered Exit.
    std::vector<MenuItem> reminder;
    try {
        MenuItem heading =
            tray.create_menu_item(translate("sign_in_reminder", "Sign-In Reminder"), [] {});
        heading.enabled = false;
        reminder.push_back(std::move(heading));
        for (const RepromptOption& option : AUTH_REPROMPT_OPTIONS) {
            const std::string key(option.key);
            reminder.push_back(tray.create_radio_menu_item(
                translate(std::string(option.label_key), std::string(option.fallback_label)),
                [set = actions.set_reminder, key] { set(key); },
                [current = actions.reminder_interval, key] { return current() == key; }));
        }
    } catch (const std::exception& e) {
        log::debug("Sign-in reminder submenu build failed: {}", e.what());
        reminder.clear();
    }
    std::vector<MenuItem> settings_group;
    if (std::vector<MenuItem> settings =
            join_groups({std::move(updates), std::move(preferences), std::move(reminder)});
        !settings.empty())
        settings_group.push_back(
            tray.create_submenu(translate("settings_title", "Settings"), std::move(settings)));

    std::vector<MenuItem> session;
    if (facts.signed_in)
        // Translated (English "Sign Out" as before) so a Dutch menu holds no English item.
        session.push_back(item("sign_out_menu", "Sign Out", actions.sign_out));
    // Exit stands alone at the end: a slip from "Sign Out" must not end the program, nor the
    // other way round.
    std::vector<MenuItem> exit{item("exit_menu", "Exit", actions.exit)};

    return join_groups({std::move(status), std::move(commands), std::move(locations),
                        std::move(settings_group), std::move(session), std::move(exit)});
}

}  // namespace quibex
