#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/background_work.h"
#include "app/sign_in_reminder.h"
#include "app/sign_in_state.h"
#include "app/tray_menu.h"
#include "app/tray_presenter.h"
#include "app/update_check.h"
#include "app/upload_progress_display.h"
#include "app/window_children.h"
#include "common/cancel_event.h"
#include "common/one_shot_timer.h"
#include "common/serial_work.h"
#include "config/config_store.h"
#include "notifications/notification_service.h"
#include "platform/platform_manager.h"
#include "platform/process_control.h"
#include "platform/tray_manager.h"
#include "ui/toolkit.h"

namespace quibex {

class AuthApp;
class BaseUpdateClient;
class UploadScheduler;
class ServiceClient;
class SessionManager;
class UploadManager;
class VorselQuibexApp;

// The notice queue's report of a task that threw.
void log_background_failure(const std::string& what);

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
    // A one-shot upload draws its progress bar on the console (standard output is a terminal).
    bool progress_bar = false;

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

// The tray application's shell: creates every service once, in start-up order, owns them for
// the life of the process and answers the menu's commands (app_commands.cpp). What it shows
// goes through the tray presenter; the windows it opens are the window children's; the update
// check and the sign-in reminder are their own classes.
class VorselQuibexApp {
  public:
    explicit VorselQuibexApp(AppOptions options = {});
    ~VorselQuibexApp();
    VorselQuibexApp(const VorselQuibexApp&) = delete;
    VorselQuibexApp& operator=(const VorselQuibexApp&) = delete;

    // The tray application: start-up check and summary, tray icon, start-up sign-in, then the
    // tray loop. 0 once the loop has ended; 2 when no tray could be shown (the hint has been
    // written).
    int run();
    // The same services without a tray, until SIGINT or SIGTERM. Returns the exit status.
    int run_headless();
    // One manual upload cycle with the tray's console lines. 0: nothing failed, 1: some files
    // failed, 2: the cycle could not run.
    int upload_now_once();

    // Loads the configuration and checks the token with the service (the network is asked
    // here, never in the constructor); the answer becomes the shell's state.
    void check_sign_in();
    // (server reachable, token valid) with the offline rule: an unreachable service keeps the
    // state a stored token implies.
    std::pair<bool, bool> validate_auth_startup();

    // --- the menu's commands ---
    void upload_now();
    void retry_failed();
    void retry_connection_and_refresh();
    void open_folder(const std::string& location = "upload");
    void toggle_autostart();
    void toggle_schedule();
    // Opens the update window for the pending update (Windows only); false when it cannot
    // open now: it opens once the sign-in window has closed.
    bool offer_update();
    // Keyed texts are translated first; "{}" and "{N}" placeholders are filled from fmt_args.
    void show_notification(const std::string& title, const std::string& message, bool keys = false,
                           const std::vector<std::string>& fmt_args = {});
    // A keyed notice that answers the user's own command: always shown, whatever the filters
    // for automatic notices say. Without a level the title key gives it.
    void answer(const std::string& title_key, const std::string& message_key,
                const std::vector<std::string>& args = {}, std::string level = {});
    void quit_app();
    // SIGINT (Ctrl-C in a terminal) ends the session like Exit; SIGTERM and SIGHUP, which a
    // desktop logout or shutdown sends, end the process and keep the session on the service,
    // as the Windows session end does, so that the next login needs no new sign-in.
    void on_termination_signal(int signal_number);

    ConfigStore& config() { return *config_; }
    TrayPresenter& presenter() { return *presenter_; }
    WindowChildren& windows() { return *windows_; }
    UpdateCheck& updates() { return *updates_; }
    UploadScheduler& upload_scheduler() { return *upload_scheduler_; }
    SignInReminder& reminder() { return *reminder_; }
    std::string translate(const std::string& key, const std::string& default_text = "") const;
    bool server_reachable() const { return state_.reachable; }
    bool auth_valid() const { return state_.valid; }
    bool running() const { return running_; }
    // Waits until the background work this object started (upload threads, monitors, update
    // checks) has ended; false when the time ran out.
    bool wait_for_background_work(std::chrono::milliseconds timeout);

  private:
    void make_update_check();
    void make_scheduler();
    void make_windows();
    void make_presenter();
    void make_progress_display();
    TrayMenuFacts menu_facts();
    void run_manual_upload();
    // The bodies of "Start Upload" and "Refresh App", on a background thread: the token check
    // may wait for the service for its whole time-out.
    void check_and_upload();
    void refresh_connection();
    // What a tray run does once its icon is up: the start-up check and what follows from it.
    void start_up_in_background();
    // Sends the session end off the calling thread; end_session_wait gives it a bounded time.
    void end_session_in_background();
    bool end_session_wait();
    void print_startup_summary();
    void report_connection();
    void sign_out_on_exit();
    void show_startup_greeting();
    void greet_or_prompt_at_start();
    // The start-up check, then the scheduler (when the options ask for it).
    void start_services();
    void on_sign_in_window_closed();
    void on_sign_out_window_closed();
    void reload_config_quietly();
    void retry_held_notices_later();
    void post_notice(const std::string& title, const std::string& message, const std::string& level,
                     bool answers_user);
    // Why the last token check found the service unusable, in the user's language.
    void answer_service_problem(const std::string& title_key);
    bool is_windows() const { return platform_name_ == "windows"; }
    void exit_now(int status);

    // Destroyed last: the destructor waits for these threads before anything they use goes.
    BackgroundWork background_;
    BackgroundWork session_end_;
    SerialWork notices_{log_background_failure};
    AppOptions options_;
    std::ostream& console_;
    std::string platform_name_;
    std::shared_ptr<PlatformManager> platform_manager_;
    std::shared_ptr<ConfigStore> config_;
    // The texts of the configured language, opened once at start.
    std::shared_ptr<LocalizationManager> texts_;
    std::shared_ptr<ServiceClient> service_;
    BaseNotificationService* notifier_ = nullptr;
    std::shared_ptr<ProcessControl> process_control_;
    std::shared_ptr<TimerService> timers_;
    SignInState state_;
    std::shared_ptr<UploadManager> upload_manager_;
    std::shared_ptr<SessionManager> session_manager_;
    std::unique_ptr<UpdateCheck> updates_;
    std::shared_ptr<AuthApp> auth_app_;
    // Set by run_headless: the scheduler's before_auth_check reloads the configuration while
    // signed out. Declared before the scheduler, whose cycles read it until it is destroyed.
    std::atomic<bool> reload_while_signed_out_{false};
    std::shared_ptr<UploadScheduler> upload_scheduler_;
    std::unique_ptr<WindowChildren> windows_;
    std::unique_ptr<TrayPresenter> presenter_;
    std::unique_ptr<UploadProgressDisplay> progress_display_;
    CancelEvent cancel_event_;
    std::atomic<bool> running_{true};
    std::atomic<bool> manual_upload_running_{false};
    std::atomic<bool> update_offer_waiting_{false};

    std::mutex notice_retry_mutex_;
    bool notice_retry_armed_ = false;
    std::shared_ptr<TimerHandle> notice_retry_;
    // Declared late so that it goes first: its timer calls back into this object.
    std::unique_ptr<SignInReminder> reminder_;
};

}  // namespace quibex
