// The sign-in, sign-out and update windows run in children of this very executable; their
// outcome reaches the tray only through the shared configuration, so each monitor reloads and
// validates once its child has ended.
#include <filesystem>

#include "app/vorsel_quibex_app.h"
#include "auth/auth_app.h"
#include "common/path_text.h"
#include "common/py_json.h"
#include "common/strings.h"
#include "logging/log.h"
#include "platform/exclusive_file.h"
#include "update/random_suffix.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// For log lines only: {"--auth-mode", "--config"} becomes "--auth-mode --config". Nothing is
// quoted, so an argument containing blanks cannot be told from two.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

// One line, non-ASCII escaped; the update window reads it back as the pending update record.
fs::path write_update_info_file(const PendingUpdate& update) {
    // The ordered type keeps the fields in the order they are added. The two optional hashes are
    // left out when absent, not written as null.
    nlohmann::ordered_json record{{"version", update.version},
                                  {"downloadUrl", update.download_url}};
    if (update.checksum)
        record["checksum"] = *update.checksum;
    if (update.hash_sha256)
        record["hashSha256"] = *update.hash_sha256;
    const fs::path dir = fs::temp_directory_path();
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Creation is exclusive, so an existing file is never overwritten. A taken name leads to a
        // new suffix, up to five tries in all; any other error ends the search at once, since
        // another name would not help.
        const fs::path path = dir / ("quibex_update_" + random_suffix() + ".json");
        std::error_code ec;
        ExclusiveFile file = ExclusiveFile::create(path, ec);
        if (ec == std::errc::file_exists)
            continue;
        if (ec)
            throw std::runtime_error("cannot create " + path_utf8(path) + ": " + ec.message());
        if (!file.write_all(dump_record(record)))
            throw std::runtime_error("cannot write " + path_utf8(path));
        return path;
    }
    throw std::runtime_error("no free name for the update info file in " + path_utf8(dir));
}

}  // namespace

// The slot comes in by reference so that it is read under the mutex, not before it. The returned
// copy keeps the process object alive even if another thread puts a new child into the slot.
std::shared_ptr<ChildProcess> VorselQuibexApp::child(
    const std::shared_ptr<ChildProcess>& slot) const {
    std::lock_guard lock(children_mutex_);
    return slot;
}

// An empty slot, or a child whose state cannot be read, counts as not running, so neither blocks a
// new window.
bool VorselQuibexApp::child_running(const std::shared_ptr<ChildProcess>& child) const {
    if (!child)
        return false;
    try {
        return !child->has_exited();
    } catch (const std::exception&) {
        return false;
    }
}

// The absolute path makes the child read the same configuration whatever its working directory.
// Without a configuration file no argument is passed.
std::vector<std::string> VorselQuibexApp::config_arguments() const {
    const fs::path& file = config_manager_->config_file();
    if (file.empty())
        return {};
    return {"--config", path_utf8(fs::absolute(file))};
}

// Returns when the child has exited or the application stops, so a caller must not take the
// child's end for granted. The child's exit is noticed by looking again after each monitor_poll at
// the latest; a notification on wake_ ends the pause early.
void VorselQuibexApp::wait_while_running(const std::shared_ptr<ChildProcess>& child) {
    std::unique_lock lock(wake_mutex_);
    while (running_ && !child->has_exited())
        wake_.wait_for(lock, options_.monitor_poll);
}

namespace {

// The executable may have been replaced or removed by an update since we started.
std::optional<fs::path> dialog_program(const std::optional<fs::path>& executable) {
    // The error_code form makes a missing or unreadable path a plain "no" instead of an exception.
    std::error_code ec;
    if (!executable || !fs::is_regular_file(*executable, ec))
        return std::nullopt;
    return executable;
}

}  // namespace

// Shared by sign-in and sign-out. It returns null, after a console line, when the program is
// missing or the start fails. The slot changes only after a successful start, so a failed attempt
// leaves its previous content.
std::shared_ptr<ChildProcess> VorselQuibexApp::start_window_child(
    const WindowChild& window, std::shared_ptr<ChildProcess>& slot) {
    const auto program = dialog_program(options_.executable);
    if (!program || !process_control_) {
        console_ << window.title << " window unavailable: program "
                 << (options_.executable ? path_utf8(*options_.executable) : "(unknown)")
                 << " not found" << std::endl;
        return nullptr;
    }
    try {
        // The mode switch comes first, then the configuration arguments, as in "--auth-mode
        // --config <path>".
        std::vector<std::string> args{window.mode_switch};
        const std::vector<std::string> config = config_arguments();
        args.insert(args.end(), config.begin(), config.end());
        log::info("Spawning {} subprocess: {} {}", window.log_name, path_utf8(*program),
                  joined(args));
        std::shared_ptr<ChildProcess> started = process_control_->start(*program, args);
        {
            // The lock covers only the assignment. Starting the process happens outside it, so
            // other threads can look at the slots meanwhile.
            std::lock_guard lock(children_mutex_);
            slot = started;
        }
        console_ << window.launched_line << std::endl;
        return started;
    } catch (const std::exception& e) {
        console_ << "Failed launching " << window.log_name << " subprocess: " << e.what()
                 << std::endl;
        return nullptr;
    }
}

// A failed reload is ignored so that the monitors still go on to validate the token and refresh
// the menu.
void VorselQuibexApp::reload_config_quietly() {
    try {
        config_manager_->load_config();
    } catch (const std::exception&) {
    }
}

// Sign-in gives way to an update window, whether it runs in this process (update_window_open_) or
// as a child (update_proc_). It also refuses a second sign-in window. Only the in-process case
// shows the user a notice; the other two print to the console.
void VorselQuibexApp::spawn_auth_dialog() {
    if (update_window_open_) {
        log::info("Auth dialog spawn blocked: update dialog is open");
        show_notification("dialog_blocked", "authenticate_blocked_update_open", true);
        return;
    }
    if (child_running(child(auth_proc_))) {
        console_ << "Auth dialog already open" << std::endl;
        return;
    }
    if (child_running(child(update_proc_))) {
        console_ << "Update dialog is open - skipping auth dialog" << std::endl;
        return;
    }
    const auto started = start_window_child(
        {"Sign-in", "--auth-mode", "auth", "Authentication subprocess launched"}, auth_proc_);
    if (!started)
        return;
    // Shown only once the child has started, so the prompt does not appear without a window.
    show_notification("sign_in_required", "sign_in_prompt", true);
    // The monitor holds its own pointer to this child and does not read the slot, which may later
    // hold a newer one.
    start_background([this, started] { monitor_auth_child(started); });
}

// Runs in the background for one sign-in child. The reload must come before validation, because
// the child leaves its new token in the shared configuration.
void VorselQuibexApp::monitor_auth_child(std::shared_ptr<ChildProcess> child) {
    wait_while_running(child);
    reload_config_quietly();
    try {
        const auto [reachable, valid] = auth_app_->validate_token();
        // An unreachable server says nothing about the token, so the earlier validity stays: a
        // valid sign-in remains valid while the server is down. Without a token it cannot be
        // valid, and the flag goes false even then.
        if (reachable)
            auth_valid_ = valid;
        else if (config_manager_->token().empty())
            auth_valid_ = false;
        server_reachable_ = reachable;
        console_ << "Auth subprocess finished. Token valid: " << py_bool(auth_valid_)
                 << " (Reachable: " << py_bool(server_reachable_) << ")" << std::endl;
        if (auth_valid_)
            show_notification("sign_in_complete_title", "sign_in_complete_message", true);
    } catch (const std::exception& e) {
        console_ << "Auth validation post-subprocess failed: " << e.what() << std::endl;
    }
    // Reached after a failed validation too, so the menu and the reminder follow whatever state is
    // now recorded.
    refresh_tray_menu();
    reminder_->restart();
}

// Refuses while a sign-out or update child runs, with a console line only. Unlike sign-in, a
// successful start shows no notice.
void VorselQuibexApp::spawn_signout_dialog() {
    if (child_running(child(signout_proc_))) {
        console_ << "Signout dialog already open" << std::endl;
        return;
    }
    if (child_running(child(update_proc_))) {
        console_ << "Update dialog is open - sign out after it has closed" << std::endl;
        return;
    }
    const auto started = start_window_child(
        {"Sign-out", "--signout-mode", "signout", "Signout subprocess launched"}, signout_proc_);
    if (started)
        start_background([this, started] { monitor_signout_child(started); });
}

// Same steps as after a sign-in, but the validity is stored as reported even if the server is
// unreachable, and no notice is shown.
void VorselQuibexApp::monitor_signout_child(std::shared_ptr<ChildProcess> child) {
    wait_while_running(child);
    reload_config_quietly();
    try {
        const auto [reachable, valid] = auth_app_->validate_token();
        auth_valid_ = valid;
        server_reachable_ = reachable;
        console_ << "Signout subprocess finished. Token valid: " << py_bool(auth_valid_)
                 << std::endl;
    } catch (const std::exception& e) {
        console_ << "Signout post-subprocess failed: " << e.what() << std::endl;
    }
    refresh_tray_menu();
    reminder_->restart();
}

// Takes one of two ways: a child process if the executable and process control are available,
// otherwise a window inside this process through show_update_window. Both need a pending update
// and Windows.
void VorselQuibexApp::download_and_install_update() {
    const std::optional<PendingUpdate> update = pending_update();
    if (!update) {
        show_notification("no_update", "no_pending_update", true);
        return;
    }
    if (!is_windows()) {
        show_notification("update_error", "update_windows_only", true);
        return;
    }
    // Held to the end of the function, so two launches cannot overlap between the checks and the
    // start.
    std::lock_guard launch(dialog_launch_lock_);
    if (child_running(child(auth_proc_))) {
        log::info("Update dialog spawn blocked: auth dialog subprocess is running");
        return;
    }
    try {
        const auto program = dialog_program(options_.executable);
        if (!program || !process_control_) {
            if (!options_.show_update_window)
                throw std::runtime_error("the update window is not part of this build");
            // Both flags are set before the window is shown; spawn_auth_dialog reads
            // update_window_open_ and refuses sign-in while it is true.
            update_launching_ = true;
            update_window_open_ = true;
            try {
                InProcessUpdateWindow window;
                window.client = update_client_;
                window.update = *update;
                window.localizer = config_manager_->localizer();
                window.quit_application = [this] { quit_app(); };
                options_.show_update_window(window);
            } catch (...) {
                // Reset on an exception too, or sign-in would stay blocked with no update window
                // open. The exception then goes on to the outer handler, which logs it and tells
                // the user.
                update_window_open_ = false;
                update_launching_ = false;
                throw;
            }
            update_window_open_ = false;
            update_launching_ = false;
            return;
        }
        // The child receives the update through this file; only its path goes on the command line.
        const fs::path info_file = write_update_info_file(*update);
        const std::vector<std::string> args{"--update-mode", "--info-file", path_utf8(info_file)};
        log::info("Spawning update dialog subprocess: {} {}", path_utf8(*program), joined(args));
        // Set before the start so that there is no moment with a running child and a false flag.
        // The handler below clears it if the start fails, monitor_update_child once the wait is
        // over.
        update_launching_ = true;
        std::shared_ptr<ChildProcess> started = process_control_->start(*program, args);
        {
            std::lock_guard lock(children_mutex_);
            update_proc_ = started;
        }
        console_ << "Update dialog subprocess launched" << std::endl;
        start_background([this, started] { monitor_update_child(started); });
    } catch (const std::exception& e) {
        update_launching_ = false;
        log::error("Failed to show update dialog: {}", e.what());
        // The exception text is filled into the translated message as its argument.
        show_notification("update_error", "update_dialog_failed", true, {e.what()});
    }
}

// Clears only the launch flag; unlike the other two monitors it neither validates the token nor
// touches the menu.
void VorselQuibexApp::monitor_update_child(std::shared_ptr<ChildProcess> child) {
    wait_while_running(child);
    update_launching_ = false;
}

}  // namespace quibex
