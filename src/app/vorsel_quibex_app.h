#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/sign_in_reminder.h"
#include "app/tooltip.h"
#include "common/cancel_event.h"
#include "common/one_shot_timer.h"
#include "config/config_store.h"
#include "notifications/notification_service.h"
#include "platform/platform_manager.h"
#include "platform/process_control.h"
#include "platform/tray_manager.h"
#include "ui/toolkit.h"
#include "update/pending_update.h"

namespace quibex {

class AuthApp;
class BaseUpdateClient;
class UploadScheduler;
class ServiceClient;
class SessionManager;
class UploadManager;
class VorselQuibexApp;

struct AppOptions {
    // The base configuration file (--config).
    std::optional<std::filesystem::path> config_file;
    std::ostream* console = &std::cout;
    // Tray and headless runs start the scheduler; a one-shot upload does not.
    bool start_scheduler = true;
    // A tray run creates its tray from this; terminal modes leave it empty and ask for none.
    std::function<std::unique_ptr<TrayManager>()> create_tray;
    // What the start-up check found missing for a tray (empty: usable).
    std::optional<std::string> tray_unusable_hint;

    // Services a test replaces; each falls back to the real one of this platform.
    std::shared_ptr<PlatformManager> platform_manager;
    // How the service is reached; empty: this platform's HTTP backend.
    std::shared_ptr<http::HttpClient> transport;
    std::optional<ConfigOptions> config_options;
    std::function<std::shared_ptr<BaseUpdateClient>(std::shared_ptr<ConfigStore>)>
        create_update_client;
    std::shared_ptr<ProcessControl> process_control;
    std::shared_ptr<TimerService> timers;
    BaseNotificationService* notifier = nullptr;
    std::function<void(const std::filesystem::path&)> open_folder;
    // The program started for the dialog windows: this very executable.
    std::optional<std::filesystem::path> executable;
    // Ends the process at once (the signal path and a tray that cannot be stopped).
    std::function<void(int)> exit_process;
    std::optional<std::string> platform_name;
    // The update window inside this process, for when the executable has gone missing (it
    // blocks until the window closes); empty where no such window is built.
    std::function<void(const InProcessUpdateWindow&)> show_update_window;
    // Closes that window from the shutdown, on any thread; empty with show_update_window.
    std::function<void()> close_update_window;
    // How often a dialog monitor looks at its child.
    std::chrono::milliseconds monitor_poll{1000};
};

// The application object: creates every service once, in start-up order, and owns them for
// the life of the process. Its operations are spread over files by concern: the tray menu and
// hover text (app_menu.cpp), the user commands (app_commands.cpp), the dialog children
// (app_dialogs.cpp), the sign-in reminder (app_reminder.cpp) and shutdown (app_shutdown.cpp).
class VorselQuibexApp {
  public:
    explicit VorselQuibexApp(AppOptions options = {});
    ~VorselQuibexApp();
    VorselQuibexApp(const VorselQuibexApp&) = delete;
    VorselQuibexApp& operator=(const VorselQuibexApp&) = delete;

    // The tray application: start-up summary, tray icon, start-up sign-in, then the tray loop.
    // 0 once the loop has ended; 2 when no tray could be shown (the hint has been written).
    int run();
    // The same services without a tray, until SIGINT or SIGTERM. Returns the exit status.
    int run_headless();
    // One manual upload cycle with the tray's console lines. 0: nothing failed, 1: some files
    // failed, 2: the cycle could not run.
    int upload_now_once();

    // (server reachable, token valid) at start, with the offline rule.
    std::pair<bool, bool> validate_auth_startup();

    // --- tray menu and hover text ---
    std::vector<MenuItem> generate_menu_items();
    void refresh_tray_menu();
    bool create_icon();
    void on_timing_changed(const TimingInfo& timing);

    // --- user commands ---
    void upload_now();
    void retry_failed();
    void retry_connection_and_refresh();
    void open_folder(const std::string& folder_type = "upload");
    void toggle_autostart();
    void toggle_schedule();
    void check_for_updates_manual();
    // Keyed texts are translated first; "{}" and "{N}" placeholders are filled from fmt_args.
    void show_notification(const std::string& title, const std::string& message, bool keys = false,
                           const std::vector<std::string>& fmt_args = {});

    // --- dialog children ---
    void spawn_auth_dialog();
    void spawn_signout_dialog();
    void download_and_install_update();

    // --- shutdown ---
    void quit_app();
    void on_termination_signal(int signal_number);

    // The folder a menu entry opens, below the upload root (the base path, or its parent when
    // that ends in a folder named "FTPS").
    std::filesystem::path upload_root() const;
    std::filesystem::path folder_for(const std::string& folder_type) const;

    ConfigStore& config() { return *config_manager_; }
    std::shared_ptr<ConfigStore> config_store() const { return config_manager_; }
    std::shared_ptr<BaseUpdateClient> update_client() const { return update_client_; }
    UploadScheduler& upload_scheduler() { return *upload_scheduler_; }
    TrayManager* tray() { return tray_manager_.get(); }
    SignInReminder& reminder() { return *reminder_; }
    std::string translate(const std::string& key, const std::string& default_text = "") const;
    std::optional<PendingUpdate> pending_update() const;
    void set_pending_update(std::optional<PendingUpdate> update);
    bool server_reachable() const { return server_reachable_; }
    bool auth_valid() const { return auth_valid_; }
    bool running() const { return running_; }
    // Waits until the background work this object started (upload threads, monitors, update
    // checks) has ended; false when the time ran out.
    bool wait_for_background_work(std::chrono::milliseconds timeout);

  private:
    // A thread that never keeps the process alive but that the destructor waits for.
    void start_background(std::function<void()> work);
    void run_manual_upload();
    void print_startup_summary();
    void report_connection();
    void sign_out_on_exit();
    void show_startup_greeting();
    void greet_or_prompt_at_start();
    void set_tray_status(const std::string& status);
    void show_tooltip(TooltipForm form);
    std::optional<TimingInfo> timing_record();
    struct WindowChild {
        std::string title;  // "Sign-in": for the note when the program is gone
        std::string mode_switch;
        std::string log_name;  // "auth": "Spawning auth subprocess: ..."
        std::string launched_line;
    };
    // Starts this executable in a window mode with the --config arguments and keeps the child in
    // `slot`; nothing (after a console note) when the program is gone or will not start.
    std::shared_ptr<ChildProcess> start_window_child(const WindowChild& window,
                                                     std::shared_ptr<ChildProcess>& slot);
    void reload_config_quietly();
    std::vector<std::string> config_arguments() const;
    bool child_running(const std::shared_ptr<ChildProcess>& child) const;
    std::shared_ptr<ChildProcess> child(const std::shared_ptr<ChildProcess>& slot) const;
    void monitor_auth_child(std::shared_ptr<ChildProcess> child);
    void monitor_signout_child(std::shared_ptr<ChildProcess> child);
    void monitor_update_child(std::shared_ptr<ChildProcess> child);
    void wait_while_running(const std::shared_ptr<ChildProcess>& child);
    // Ends the sign-in, sign-out and update windows this tray started (Exit, or a close from
    // outside).
    void end_dialog_children();
    void end_child(const std::shared_ptr<ChildProcess>& child, const std::string& closing,
                   const std::string& killing, const std::string& error_prefix);
    bool is_windows() const { return platform_name_ == "windows"; }
    void exit_now(int status);

    AppOptions options_;
    std::ostream& console_;
    std::string platform_name_;
    std::shared_ptr<PlatformManager> platform_manager_;
    std::shared_ptr<ConfigStore> config_manager_;
    std::shared_ptr<ServiceClient> service_;
    BaseNotificationService* notifier_ = nullptr;
    std::shared_ptr<ProcessControl> process_control_;
    std::shared_ptr<TimerService> timers_;
    std::shared_ptr<UploadManager> upload_manager_;
    std::shared_ptr<SessionManager> session_manager_;
    std::shared_ptr<BaseUpdateClient> update_client_;
    mutable std::mutex pending_mutex_;
    std::optional<PendingUpdate> pending_update_;
    // Set by run_headless: the scheduler's before_auth_check reloads the configuration while
    // signed out. Declared before the scheduler, whose cycles read it until it is destroyed.
    std::atomic<bool> reload_while_signed_out_{false};
    std::shared_ptr<UploadScheduler> upload_scheduler_;
    std::shared_ptr<AuthApp> auth_app_;
    std::atomic<bool> server_reachable_{false};
    std::atomic<bool> auth_valid_{false};
    std::unique_ptr<TrayManager> tray_manager_;
    std::atomic<bool> icon_created_{false};
    CancelEvent cancel_event_;
    std::atomic<bool> running_{true};

    // Dialog children: a handle stays after its child has ended.
    mutable std::mutex children_mutex_;
    std::shared_ptr<ChildProcess> auth_proc_;
    std::shared_ptr<ChildProcess> signout_proc_;
    std::shared_ptr<ChildProcess> update_proc_;
    std::mutex dialog_launch_lock_;
    // Raised while the update window is being launched or its child runs.
    std::atomic<bool> update_launching_{false};
    std::atomic<bool> update_window_open_{false};

    // Declared late so that it goes first: its timer calls back into this object.
    std::unique_ptr<SignInReminder> reminder_;

    // Wakes the dialog monitors when shutdown begins.
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    // Background work still running, for the destructor and tests.
    std::mutex background_mutex_;
    std::condition_variable background_done_;
    int background_count_ = 0;
};

}  // namespace quibex
