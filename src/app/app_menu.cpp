// The tray menu and the hover text, rebuilt whole from the application's state.
#include <filesystem>

#include "app/vorsel_quibex_app.h"
#include "common/constants.h"
#include "common/path_text.h"
#include "common/strings.h"
#include "logging/log.h"
#include "pipeline/upload_scheduler.h"
#include "platform/runtime_layout.h"

namespace quibex {

namespace fs = std::filesystem;

// Gives the folder that holds the upload tree, dropping a last component named "ftps" in any
// letter case. "/data/FTPS" and "/data/FTPS/" both give "/data", while "/data" is returned
// unchanged.
fs::path VorselQuibexApp::upload_root() const {
    fs::path root = utf8_path(config_manager_->get_base_path());
    fs::path last = root.filename();
    // A path that ends in a separator has an empty filename(), so the last real name is taken from
    // its parent. The return path below needs the same care: with a trailing separator, one
    // parent_path() only removes the separator and a second one removes the folder.
    if (last.empty())
        last = root.parent_path().filename();
    if (iequals(path_utf8(last), "ftps"))
        root = (root.filename().empty() ? root.parent_path() : root).parent_path();
    return root;
}

// Maps the type strings used by the menu callbacks to folders under upload_root(). The "upload"
// type has no branch of its own: it and any unknown type fall through to the ToVorsel folder.
fs::path VorselQuibexApp::folder_for(const std::string& folder_type) const {
    const fs::path root = upload_root();
    // The backup tree is where the pipeline writes it: on a case-sensitive file system a
    // literal "Backup" would open an empty folder beside the real "backup".
    if (folder_type == "backup")
        return root / utf8_path(config_manager_->get("DIRECTORIES", "backup_dir_name", "backup"));
    if (folder_type == "failed")
        return root / "System" / "Failed";
    if (folder_type == "unsupported")
        return root / "Unsupported Files";
    if (folder_type == "ftps")
        return root / "FTPS" / "Out";
    return root / "Upload Folders" / "ToVorsel";
}

// Builds the items in the order they are shown and returns an empty list without a tray manager.
// The callbacks capture this, so the application must outlive any menu made from the result.
std::vector<MenuItem> VorselQuibexApp::generate_menu_items() {
    std::vector<MenuItem> items;
    TrayManager* tray = tray_manager_.get();
    if (tray == nullptr)
        return items;
    // Both flags are copied once, so each keeps one value through the whole build even if
    // reminder_tick() updates the members meanwhile.
    const bool reachable = server_reachable_;
    const bool valid = auth_valid_;

    // The two flags decide the top of the menu. An unreachable server gives Refresh App, a
    // reachable one without a valid sign-in gives Sign In, and a valid sign-in adds Start Upload.
    // With the server down and the sign-in still valid, both Refresh App and Start Upload appear.
    if (!reachable)
        items.push_back(tray->create_menu_item(translate("refresh_app", "Refresh App"),
                                               [this] { retry_connection_and_refresh(); }));
    if (!valid && reachable)
        items.push_back(tray->create_menu_item(translate("sign_in", "Sign In"),
                                               [this] { spawn_auth_dialog(); }));
    if (valid) {
        items.push_back(tray->create_menu_item(translate("start_upload_menu", "Start Upload"),
                                               [this] { upload_now(); }));
        int failed = 0;
        // A queue that cannot be counted is taken as empty: the menu then lacks the retry item but
        // is still built.
        try {
            failed = upload_scheduler_->failed_queue().count();
        } catch (const std::exception&) {
            failed = 0;
        }
        if (failed > 0)
            items.push_back(
                tray->create_menu_item(translate("retry_failed_uploads", "Retry Failed Uploads"),
                                       [this] { retry_failed(); }));
    }
    items.push_back(
        tray->create_menu_item(translate("open_upload_location", "Open Upload Location"),
                               [this] { open_folder("upload"); }));

    std::vector<MenuItem> locations{
        tray->create_menu_item(translate("backup_location", "Backup"),
                               [this] { open_folder("backup"); }),
        tray->create_menu_item(translate("failed_location", "Failed"),
                               [this] { open_folder("failed"); }),
        tray->create_menu_item(translate("unsupported_location", "Unsupported Files"),
                               [this] { open_folder("unsupported"); }),
    };
    // is_directory() returns false for a missing folder but throws when the path cannot be
    // examined. Either way only the FTPS entry is left out.
    try {
        if (fs::is_directory(upload_root() / "FTPS"))
            locations.push_back(tray->create_menu_item(translate("ftps_location", "FTPS"),
                                                       [this] { open_folder("ftps"); }));
    } catch (const std::exception&) {
    }
    items.push_back(tray->create_submenu(translate("locations_title", "Other Locations"),
                                         std::move(locations)));

    std::vector<MenuItem> settings;
    // The manual check needs both Windows and an update client. The download item joins it only
    // while an update is pending.
    if (is_windows() && update_client_) {
        settings.push_back(tray->create_menu_item(translate("check_updates", "Check for Updates"),
                                                  [this] { check_for_updates_manual(); }));
        if (pending_update())
            settings.push_back(
                tray->create_menu_item(translate("download_update", "Download Update"),
                                       [this] { download_and_install_update(); }));
    }
    // Autostart is offered wherever the platform can start us with the session.
    if (platform_manager_ && platform_manager_->is_autostart_supported()) {
        bool enabled = false;
        // If the state cannot be read it counts as off, so the item offers to enable autostart.
        try {
            enabled = platform_manager_->is_autostart_enabled();
        } catch (const std::exception&) {
            enabled = false;
        }
        // The label names what a click will do, the opposite of the current state. The schedule
        // item below follows the same rule, so the menu has to be rebuilt after a toggle for the
        // label to be right.
        settings.push_back(
            tray->create_menu_item(enabled ? translate("disable_autostart", "Disable Auto Start")
                                           : translate("enable_autostart", "Enable Auto Start"),
                                   [this] { toggle_autostart(); }));
    }
    if (upload_scheduler_) {
        settings.push_back(
            tray->create_menu_item(upload_scheduler_->schedule_enabled()
                                       ? translate("disable_schedule", "Disable Auto Upload")
                                       : translate("enable_schedule", "Enable Auto Upload"),
                                   [this] { toggle_schedule(); }));
    }
    try {
        std::vector<MenuItem> reminder;
        // Each option becomes a radio item with two callbacks: the first stores the choice and
        // rebuilds the menu, the second tells whether the item is the selected one. Both capture
        // their own string copy of the key, so they do not depend on the loop variable.
        for (const RepromptOption& option : AUTH_REPROMPT_OPTIONS) {
            const std::string key(option.key);
            reminder.push_back(tray->create_radio_menu_item(
                translate(std::string(option.label_key), std::string(option.fallback_label)),
                [this, key] {
                    reminder_->set_interval(key);
                    refresh_tray_menu();
                },
                [this, key] { return reminder_->interval() == key; }));
        }
        // The submenu is added only once all its options are built. A failure on the way drops the
        // whole reminder submenu and leaves the rest of Settings in place.
        settings.push_back(tray->create_submenu(translate("sign_in_reminder", "Sign-In Reminder"),
                                                std::move(reminder)));
    } catch (const std::exception& e) {
        log::debug("Sign-in reminder submenu build failed: {}", e.what());
    }
    // Settings is left out when none of the blocks above added anything, so an empty submenu is
    // not shown.
    if (!settings.empty())
        items.push_back(
            tray->create_submenu(translate("settings_title", "Settings"), std::move(settings)));

    if (valid)
        // Translated (English "Sign Out" as before) so a Dutch menu holds no English item.
        items.push_back(tray->create_menu_item(translate("sign_out_menu", "Sign Out"),
                                               [this] { spawn_signout_dialog(); }));
    items.push_back(tray->create_menu_item(translate("exit_menu", "Exit"), [this] { quit_app(); }));
    return items;
}

// Does nothing until create_icon() has set icon_created_, so callers may use it during start-up. A
// failure while building or installing the menu is printed and goes no further, which matters to
// callers such as reminder_tick() that still have work to do afterwards.
void VorselQuibexApp::refresh_tray_menu() {
    if (!tray_manager_ || !icon_created_)
        return;
    try {
        tray_manager_->update_menu(generate_menu_items());
    } catch (const std::exception& e) {
        console_ << "Menu update failed: " << e.what() << std::endl;
    }
}

// Turns a failed query into an empty result, so the hover text can still be composed without
// timing.
std::optional<TimingInfo> VorselQuibexApp::timing_record() {
    try {
        return upload_scheduler_->get_timing_info();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Returns false without a tray manager. Exceptions from building the menu or creating the icon are
// passed on to the caller, and icon_created_ then keeps its value.
bool VorselQuibexApp::create_icon() {
    if (!tray_manager_)
        return false;
    std::vector<MenuItem> items = generate_menu_items();
    const std::string tooltip =
        compose_tooltip(translate("tray_base", "Vorsel Quibex"), auth_valid_, timing_record(),
                        TooltipForm::Upcoming);
    tray_manager_->create_tray_icon(path_utf8(icon_image_file("icon_idle.png")), tooltip,
                                    std::move(items));
    // Must be set before the next call, because set_tray_status() ignores everything until the
    // icon exists.
    icon_created_ = true;
    set_tray_status("idle");
    return true;
}

// Composes the hover text in the form the caller picks, with timing asked from the scheduler at
// that moment. Failures are dropped, leaving the caller unaffected.
void VorselQuibexApp::show_tooltip(TooltipForm form) {
    if (!tray_manager_ || !icon_created_)
        return;
    try {
        tray_manager_->update_tooltip(compose_tooltip(translate("tray_base", "Vorsel Quibex"),
                                                      auth_valid_, timing_record(), form));
    } catch (const std::exception&) {
    }
}

// Uses the timing handed in instead of asking the scheduler through timing_record(), and shows the
// Upcoming form.
void VorselQuibexApp::on_timing_changed(const TimingInfo& timing) {
    if (!tray_manager_ || !icon_created_)
        return;
    try {
        tray_manager_->update_tooltip(compose_tooltip(translate("tray_base", "Vorsel Quibex"),
                                                      auth_valid_, timing, TooltipForm::Upcoming));
    } catch (const std::exception&) {
    }
}

void VorselQuibexApp::set_tray_status(const std::string& status) {
    if (!tray_manager_ || !icon_created_)
        return;
    try {
        tray_manager_->set_status(status);
    } catch (const std::exception& e) {
        log::debug("Tray status '{}' failed: {}", status, e.what());
    }
}

}  // namespace quibex
