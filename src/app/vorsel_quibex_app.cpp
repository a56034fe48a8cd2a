/*
 * Builds the application from its parts and runs it with a tray, headless until a signal, or for a
 * single upload. The parts reach each other through lambdas that capture this and look a member up
 * only when called. state_ holds the last known answer on whether the service is reachable and the
 * sign-in valid; the menu, greeting and prompts go by it instead of asking the service again. In a
 * tray run the slow start-up check happens on a background thread while the tray's loop runs.
 * running_ turns false when the program is to end, and steps that would start something new look
 * at it first.
 */
#include "app/vorsel_quibex_app.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <tuple>

#include "app/service_problem.h"
#include "app/upload_locations.h"
#include "app/upload_outcome.h"
#include "auth/auth_app.h"
#include "auth/session_manager.h"
#include "auth/validation_message.h"
#include "common/exit_hooks.h"
#include "common/path_text.h"
#include "common/strings.h"
#include "config/store_texts.h"
#include "http/create_http_client.h"
#include "localization/placeholders.h"
#include "logging/init_logging.h"
#include "logging/log.h"
#include "pipeline/upload_manager.h"
#include "pipeline/upload_scheduler.h"
#include "platform/open_folder.h"
#include "platform/platform_factory.h"
#include "platform/signal_watcher.h"
#include "service/service_client.h"
#include "update/base_update_client.h"
#include "update/create_update_client.h"

namespace quibex {

namespace fs = std::filesystem;

void log_background_failure(const std::string& what) {
    log::error("Background task failed: {}", what);
}

// Platform manager, process control, session manager, update client and tray may each fail to come
// up: the failure is logged, the pointer stays empty, and its users test for that. A failure of
// the configuration or service client leaves the constructor as an exception. The caller's console
// pointer must not be null and its stream must outlive this object. Members are initialised in the
// order the class declares them, so options_ has to stand before console_ there.
VorselQuibexApp::VorselQuibexApp(AppOptions options)
    : options_(std::move(options)), console_(*options_.console) {
    platform_manager_ = options_.platform_manager;
    if (!platform_manager_) {
        try {
            platform_manager_ = PlatformFactory::create_platform_manager();
        } catch (const std::exception& e) {
            log::error("Platform services unavailable: {}", e.what());
        }
    }
    if (!options_.executable && platform_manager_) {
        try {
            options_.executable = platform_manager_->get_executable_path();
        } catch (const std::exception& e) {
            log::warning("Own executable not found: {}", e.what());
        }
    }
    platform_name_ = options_.platform_name.value_or(PlatformFactory::get_platform_name());

    ConfigOptions config_options;
    // Options handed in whole are used as they are; the platform manager and config_file are
    // filled in only when there are none.
    if (options_.config_options) {
        config_options = *options_.config_options;
    } else {
        config_options.platform_manager = platform_manager_;
        config_options.config_file = options_.config_file;
    }
    // The configuration comes first, because the log folder and the texts are both taken from it.
    config_ = std::make_shared<ConfigStore>(config_options);
    init_logging(config_->log_dir());
    texts_ = open_texts(*config_);
    // Said once: a toggle that cannot be written holds only until the program ends.
    config_->on_save_failure([this](bool malformed, const std::string& path) {
        answer("settings_not_saved_title",
               malformed ? "settings_file_malformed_message" : "settings_not_saved_message", {path},
               "error");
    });
    service_ = std::make_shared<ServiceClient>(
        config_, options_.transport ? options_.transport : http::create_http_client());

    notifier_ = options_.notifier != nullptr ? options_.notifier : &get_notification_service();
    timers_ = options_.timers ? options_.timers : thread_timer_service();
    process_control_ = options_.process_control;
    // Made only for a run that may show a tray; other runs work with what they were given,
    // possibly nothing.
    if (!process_control_ && options_.create_tray) {
        try {
            process_control_ = PlatformFactory::create_process_control();
        } catch (const std::exception& e) {
            log::error("Process control unavailable: {}", e.what());
        }
    }

    // Batches go out over one kept connection of their own; every other call keeps a fresh
    // one, so that a sign-in check never queues behind an upload for the kept connection.
    http::ClientOptions kept;
    kept.keep_alive = true;
    // A transport handed in is shared with service_, so that uploads go through it as well instead
    // of opening a real connection.
    upload_manager_ = std::make_shared<UploadManager>(
        config_, options_.transport
                     ? service_
                     : std::make_shared<ServiceClient>(config_, http::create_http_client(kept)));
    try {
        session_manager_ = std::make_shared<SessionManager>(config_, service_, console_);
    } catch (const std::exception& e) {
        log::warning("Failed initializing SessionManager: {}", e.what());
    }
    // The order counts: make_scheduler reads updates_->client() and auth_app_ at once, and
    // make_progress_display hangs its listener on upload_manager_. Hooks that name windows_,
    // presenter_ or reminder_ may be made before those exist, as long as nothing calls them until
    // the constructor has finished.
    make_update_check();
    auth_app_ = std::make_shared<AuthApp>(config_, service_);
    make_scheduler();
    make_windows();
    make_presenter();
    make_progress_display();

    SignInReminder::Hooks reminder_hooks;
    // The answer goes into state_ as well as back to the reminder, so the next menu shows what the
    // reminder saw.
    reminder_hooks.check = [this] {
        const auto answer = auth_app_->validate_token();
        state_.set(answer);
        return answer;
    };
    reminder_hooks.prompt = [this] { windows_->open_sign_in(); };
    reminder_hooks.refresh_menu = [this] { presenter_->refresh_menu(); };
    reminder_hooks.running = [this] { return running_.load(); };
    reminder_ = std::make_unique<SignInReminder>(config_, timers_, std::move(reminder_hooks));
}

// Sources of new work are shut off before the wait: running_ and cancel_event_ tell work under way
// to end, then the timers, the windows and the scheduler stop. Waiting first would let any of them
// post another task behind the wait.
VorselQuibexApp::~VorselQuibexApp() {
    running_ = false;
    cancel_event_.set();
    reminder_->cancel();
    {
        std::lock_guard lock(notice_retry_mutex_);
        if (notice_retry_)
            notice_retry_->cancel();
    }
    windows_->stop();
    if (upload_scheduler_)
        upload_scheduler_->stop();
    // The threads below reach into this object; a process that must not wait for them ends
    // with exit_now instead of destroying the application.
    wait_for_background_work(std::chrono::seconds(30));
}

void VorselQuibexApp::make_update_check() {
    std::shared_ptr<BaseUpdateClient> client;
    std::optional<PendingUpdate> cached;
    try {
        client = options_.create_update_client ? options_.create_update_client(config_)
                                               : create_update_client(config_);
        if (client) {
            cached = client->cached_update();
            log::info("Update client initialized");
        } else {
            log::info("Update client not supported on this platform");
        }
    } catch (const std::exception& e) {
        log::error("Failed initializing update client: {}", e.what());
        // Also reached when only the cached record could not be read: the client is then given up,
        // and the menu offers no update check. updates_ itself is made in every case, so its users
        // need not test it for null.
        client.reset();
    }
    UpdateCheck::Hooks hooks;
    hooks.background = &background_;
    hooks.notify = [this](const std::string& title, const std::string& message,
                          const std::vector<std::string>& args) {
        show_notification(title, message, true, args);
    };
    hooks.refresh_menu = [this] { presenter_->refresh_menu(); };
    hooks.offer_update = [this] { offer_update(); };
    updates_ = std::make_unique<UpdateCheck>(client, std::move(hooks));
    updates_->set_pending(std::move(cached));
}

void VorselQuibexApp::make_scheduler() {
    UploadSchedulerHooks hooks;
    hooks.auth_app = auth_app_;
    hooks.update_client = updates_->client();
    hooks.notifier = notifier_;
    hooks.refresh_menu = [this] { presenter_->refresh_menu(); };
    hooks.show_update_dialog = [this] { return offer_update(); };
    hooks.store_pending_update = [this](const PendingUpdate& update) {
        updates_->set_pending(update);
    };
    hooks.on_timing_changed = [this](const TimingInfo& timing) { presenter_->show_timing(timing); };
    // A stop that would wait for the service ends the process instead (Exit, signals).
    hooks.on_stop_overrun = [exit = options_.exit_process] {
        if (exit) {
            exit(0);
            return;
        }
        // std::_Exit runs neither exit handlers nor destructors, so the log has to be flushed by
        // hand.
        log::logger().flush();
        std::_Exit(0);
    };
    // Without a tray there is no sign-in window whose end triggers a reload: the headless
    // client reloads before each cycle while signed out, to pick up a sign-in made from another
    // terminal. The hook is given now, before the scheduler's thread starts, and stays idle
    // until run_headless turns it on.
    hooks.before_auth_check = [this] {
        if (reload_while_signed_out_ && config_->token().empty())
            config_->load_config();
    };
    hooks.on_sign_in_refused = [this] {
        // The pair is reachable, then valid. A refusal is itself an answer, so the service counts
        // as reachable while the sign-in does not hold.
        state_.set({true, false});
        presenter_->refresh_menu();
        show_notification("sign_in_required", "sign_in_prompt", true);
    };
    upload_scheduler_ = std::make_shared<UploadScheduler>(config_, upload_manager_,
                                                          std::move(hooks), nullptr, console_);
}

void VorselQuibexApp::make_windows() {
    WindowChildren::Options options;
    options.config = config_;
    options.process_control = process_control_;
    options.executable = options_.executable;
    options.console = &console_;
    options.background = &background_;
    options.monitor_poll = options_.monitor_poll;
    options.show_update_window = options_.show_update_window;
    options.close_update_window = options_.close_update_window;
    options.notify = [this](const std::string& title, const std::string& message,
                            const std::vector<std::string>& args) {
        show_notification(title, message, true, args);
    };
    options.sign_in_window_closed = [this] { on_sign_in_window_closed(); };
    options.sign_out_window_closed = [this] { on_sign_out_window_closed(); };
    windows_ = std::make_unique<WindowChildren>(std::move(options));
}

void VorselQuibexApp::make_presenter() {
    // Terminal modes ask for no tray at all; a tray run whose tray cannot be shown was told so
    // at process start and ends in run().
    std::unique_ptr<TrayManager> tray;
    // With a hint set the factory is not even called. An empty tray is allowed: the presenter then
    // ignores its calls, and run() ends with status 2.
    if (options_.create_tray && !options_.tray_unusable_hint) {
        try {
            tray = options_.create_tray();
        } catch (const std::exception& e) {
            log::error("Tray manager factory unavailable: {}", e.what());
        }
    }
    TrayPresenter::Hooks hooks;
    hooks.facts = [this] { return menu_facts(); };
    hooks.translate = [this](const std::string& key, const std::string& fallback) {
        return translate(key, fallback);
    };
    hooks.timing = [this]() -> std::optional<TimingInfo> {
        try {
            return upload_scheduler_->get_timing_info();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    // Reads the stored answer only, so composing a hover text does not wait for the service.
    hooks.signed_in = [this] { return state_.valid.load(); };
    TrayMenuActions& actions = hooks.actions;
    actions.refresh_app = [this] { retry_connection_and_refresh(); };
    actions.sign_in = [this] { windows_->open_sign_in(); };
    actions.start_upload = [this] { upload_now(); };
    actions.retry_failed = [this] { retry_failed(); };
    actions.open_location = [this](const std::string& location) { open_folder(location); };
    actions.check_updates = [this] { updates_->check_now(); };
    actions.download_update = [this] { offer_update(); };
    actions.toggle_autostart = [this] { toggle_autostart(); };
    actions.toggle_schedule = [this] { toggle_schedule(); };
    // The interval is set before the menu is rebuilt, as the radio items find their mark by
    // comparing their key with reminder_->interval().
    actions.set_reminder = [this](const std::string& key) {
        reminder_->set_interval(key);
        presenter_->refresh_menu();
    };
    actions.reminder_interval = [this] { return reminder_->interval(); };
    actions.sign_out = [this] { windows_->open_sign_out(); };
    actions.exit = [this] { quit_app(); };
    presenter_ = std::make_unique<TrayPresenter>(std::move(tray), std::move(hooks), console_);
}

void VorselQuibexApp::make_progress_display() {
    UploadProgressDisplay::Hooks hooks;
    hooks.show_hover = [this](const std::string& text) { presenter_->show_hover_text(text); };
    hooks.run_ended = [this] { presenter_->show_tooltip(TooltipForm::Upcoming); };
    hooks.refresh_menu = [this] { presenter_->refresh_menu(); };
    hooks.translate = [this](const std::string& key, const std::string& fallback) {
        return translate(key, fallback);
    };
    if (options_.progress_bar)
        hooks.terminal = &console_;
    // The display's throttle keeps only a reference to the clock, so a static pointer holds it
    // until the program ends.
    static const std::shared_ptr<Clock> clock = system_clock();
    progress_display_ = std::make_unique<UploadProgressDisplay>(*clock, std::move(hooks));
    // Comes last: reports arrive on the uploading thread and use progress_display_ without a test
    // for null.
    upload_manager_->set_progress_listener(
        [this](const UploadProgress& progress) { progress_display_->report(progress); });
}

// Takes a snapshot for one menu from the last known state, without a new sign-in check. The
// failed-file count and the autostart lookup fall back to 0 and false when they throw, so one
// broken source does not cost the user the whole menu.
TrayMenuFacts VorselQuibexApp::menu_facts() {
    TrayMenuFacts facts;
    facts.reachable = state_.reachable;
    facts.signed_in = state_.valid;
    // The queue is read only while signed in, since the retry entry and the "files failed" line
    // appear only then.
    if (facts.signed_in) {
        try {
            facts.failed_files = upload_scheduler_->failed_queue().count();
        } catch (const std::exception&) {
            facts.failed_files = 0;
        }
    }
    // With an error code the test answers false for a missing or unreadable folder instead of
    // throwing.
    std::error_code ec;
    facts.ftps_folder = fs::is_directory(upload_root(*config_) / "FTPS", ec);
    facts.update_check = is_windows() && updates_->client();
    // Tied to update_check, so a remembered update is not offered where the check itself is not.
    facts.update_pending = facts.update_check && updates_->pending().has_value();
    // Autostart is offered wherever the platform can start us with the session.
    if (platform_manager_ && platform_manager_->is_autostart_supported()) {
        try {
            facts.autostart = platform_manager_->is_autostart_enabled();
        } catch (const std::exception&) {
            facts.autostart = false;
        }
    }
    facts.schedule_enabled = upload_scheduler_->schedule_enabled();
    facts.account = config_->get(key::email, "");
    // The display is made after the presenter; facts asked for in between report no run.
    facts.upload = progress_display_ ? progress_display_->current() : std::nullopt;
    return facts;
}

std::string VorselQuibexApp::translate(const std::string& key,
                                       const std::string& default_text) const {
    return texts_->translate(key, default_text);
}

// Returns true once the work is idle, false when the time runs out. The timeout covers all the
// waits together: of 30 seconds, 12 spent on background_ leave 18 for the other two.
bool VorselQuibexApp::wait_for_background_work(std::chrono::milliseconds timeout) {
    // A task of one kind may post work of another (an upload's answer is a notice): look
    // until all three are idle at once.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Never below zero, so a deadline that has passed turns the waits into plain looks instead
        // of handing them a negative time.
        const auto left = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max(deadline - std::chrono::steady_clock::now(),
                         std::chrono::steady_clock::duration::zero()));
        };
        if (!background_.wait(left()) || !session_end_.wait(left()) || !notices_.wait(left()))
            return false;
        // A wait of zero only looks. Work posted to background_ while the notices drained sends
        // the loop round again with the time that is left.
        if (background_.wait(std::chrono::milliseconds(0)) &&
            notices_.wait(std::chrono::milliseconds(0)))
            return true;
    }
}

// Swallows a failed reload so that the window callbacks still go on to check the token, refresh
// the menu and restart the reminder.
void VorselQuibexApp::reload_config_quietly() {
    try {
        config_->load_config();
    } catch (const std::exception&) {
    }
}

void VorselQuibexApp::on_sign_in_window_closed() {
    // The window ran in a process of its own, so a token it saved is seen here only after a
    // reload, and validate_token has to come after that.
    reload_config_quietly();
    try {
        // Without an answer from the service the earlier validity stays, unless no token is left.
        // Example: signed in, window closed, service down, token present gives reachable false and
        // valid still true; with an empty token valid turns false.
        const auto [reachable, valid] = auth_app_->validate_token();
        if (reachable)
            state_.valid = valid;
        else if (config_->token().empty())
            state_.valid = false;
        state_.reachable = reachable;
        console_ << "Auth subprocess finished. Token valid: " << py_bool(state_.valid)
                 << " (Reachable: " << py_bool(state_.reachable) << ")" << std::endl;
        if (state_.valid)
            show_notification("sign_in_complete_title", "sign_in_complete_message", true);
    } catch (const std::exception& e) {
        console_ << "Auth validation post-subprocess failed: " << e.what() << std::endl;
    }
    // Outside the try block, so the menu and the reminder are brought up to date even when the
    // check failed.
    presenter_->refresh_menu();
    reminder_->restart();
    // An update found while the sign-in window was up is announced now.
    if (update_offer_waiting_.exchange(false))
        offer_update();
}

void VorselQuibexApp::on_sign_out_window_closed() {
    reload_config_quietly();
    try {
        // Both values are taken as they come, without the fallback to the earlier validity that
        // the sign-in callback uses.
        state_.set(auth_app_->validate_token());
        console_ << "Signout subprocess finished. Token valid: " << py_bool(state_.valid)
                 << std::endl;
    } catch (const std::exception& e) {
        console_ << "Signout post-subprocess failed: " << e.what() << std::endl;
    }
    presenter_->refresh_menu();
    reminder_->restart();
}

// Ends the process without destroying the application, and so without the destructor's wait. An
// exit_process given in the options takes over completely, and when it returns, so does this
// method; callers must not count on the process being gone. Otherwise the hooks and flushes come
// first, because std::_Exit does none of that work.
void VorselQuibexApp::exit_now(int status) {
    if (options_.exit_process) {
        options_.exit_process(status);
        return;
    }
    run_exit_hooks();
    log::logger().flush();
    console_.flush();
    std::_Exit(status);
}

// Returns reachable, then valid. When the service does not answer, or the check throws, a stored
// token counts as a valid sign-in: a client started offline with a token gets {false, true}, one
// without gets {false, false}. A failed reload does not stop the check.
std::pair<bool, bool> VorselQuibexApp::validate_auth_startup() {
    try {
        config_->load_config();
    } catch (const std::exception&) {
    }
    try {
        const auto [reachable, valid] = auth_app_->validate_token();
        if (reachable) {
            if (valid)
                log::info("Startup token validation succeeded");
            return {true, valid};
        }
    } catch (const std::exception& e) {
        log::debug("Startup token validation exception: {}", e.what());
    }
    const bool present = !config_->token().empty();
    console_ << "Process starting offline - keeping auth state: " << py_bool(present) << std::endl;
    log::info("Server unreachable at startup. Token present: {}", py_bool(present));
    return {false, present};
}

// Prints the sign-in from state_, so start_services has to run before it.
void VorselQuibexApp::print_startup_summary() {
    const SchedulerStatus status = upload_scheduler_->get_status();
    console_ << "Vorsel Quibex Starting...\n"
             << "Upload folder: "
             << (status.directories.empty() ? "None" : status.directories.front()) << "\n"
             << "Upload URL: " << upload_manager_->get_upload_stats().at("upload_url") << "\n"
             << "Auto-upload interval: " << status.interval_minutes << " minutes\n"
             << "Pending files: " << status.pending_files << "\n"
             << "Auth status: " << (state_.valid ? "VALID" : "INVALID") << std::endl;
}

// Starts no check of its own: it tells what the start-up check left in state_ and
// last_validation(), and therefore belongs after start_services.
void VorselQuibexApp::report_connection() {
    try {
        if (!state_.reachable) {
            console_ << "Upload endpoint may be unreachable or returning error status."
                     << std::endl;
            log::warning("Upload endpoint may be unreachable or returning error status.");
            // A service that answered (busy, broken, a wrong address) is said with its status
            // once; one that cannot be reached gets the warning that the network filter keeps
            // from flooding a flaky connection.
            const ValidationOutcome outcome = auth_app_->last_validation();
            const auto problem = service_problem_text(outcome);
            if (problem && outcome.status)
                show_notification("service_problem_title", problem->key, true, problem->args);
            else
                show_notification("connection_warning_title", "connection_warning_message", true);
        } else {
            console_ << "Upload endpoint reachable" << std::endl;
        }
    } catch (const std::exception& e) {
        console_ << "Connection check error: " << e.what() << std::endl;
    }
}

// Lets the session end while the tray is still closing; run() collects the result with
// end_session_wait after the tray's loop has returned.
void VorselQuibexApp::end_session_in_background() {
    session_end_.start([this] { sign_out_on_exit(); });
}

bool VorselQuibexApp::end_session_wait() {
    // Short: the icon is gone, and a user who logs in again must not find this process still
    // holding the guard. A session end that did not get through is logged by its sender.
    if (session_end_.wait(std::chrono::seconds(3)))
        return true;
    log::warning("Session end not confirmed in time; exiting without waiting further");
    return false;
}

// Does nothing when the session manager could not be made. A failure is only logged, so that the
// shutdown goes on.
void VorselQuibexApp::sign_out_on_exit() {
    if (!session_manager_)
        return;
    try {
        session_manager_->deactivate_session();
    } catch (const std::exception& e) {
        log::debug("Session deactivate exception (ignored): {}", e.what());
    }
}

// Both texts say that the user is signed in, so callers test state_.valid first. With a known
// address it fills the placeholder of "auth_logged_in"; without one it joins two general texts.
void VorselQuibexApp::show_startup_greeting() {
    const std::string email = config_->get(key::email, "");
    show_notification(translate("quibex_started_title"),
                      email.empty() ? translate("auth_prefix") + translate("auth_valid")
                                    : fill_placeholders(translate("auth_logged_in"), {email}));
}

// A valid sign-in is greeted, an invalid one with the service reachable opens the sign-in window,
// and an invalid one without the service gets neither, since signing in needs the service. While a
// sign-in window is already open, nothing more is shown.
void VorselQuibexApp::greet_or_prompt_at_start() {
    if (!windows_->sign_in_open() && state_.valid) {
        show_startup_greeting();
    }
    if (!state_.valid && state_.reachable) {
        if (windows_->sign_in_open()) {
            log::debug("Auth subprocess already running at startup fallback check");
            return;
        }
        try {
            console_ << "Startup auth invalid - launching subprocess dialog fallback" << std::endl;
            log::info("Startup fallback spawning auth subprocess");
            windows_->open_sign_in();
        } catch (const std::exception& e) {
            log::error("Startup fallback auth spawn failed: {}", e.what());
        }
    }
}

void VorselQuibexApp::check_sign_in() {
    state_.set(validate_auth_startup());
}

// The check blocks until it has an answer or gives up, and only then does the scheduler start, so
// state_ is filled before the first cycle.
void VorselQuibexApp::start_services() {
    check_sign_in();
    // A tray run checks in the background: an Exit meanwhile must not be followed by a start.
    if (options_.start_scheduler && running_)
        upload_scheduler_->start();
}

int VorselQuibexApp::run() {
    // Even without a tray the check and summary run, so the console tells the state of the
    // connection next to the hint. Status 2 marks a run that could not show its tray; a tray run
    // that ends returns 0.
    if (options_.tray_unusable_hint || !presenter_->tray()) {
        start_services();
        print_startup_summary();
        report_connection();
        console_ << (options_.tray_unusable_hint
                         ? *options_.tray_unusable_hint
                         : std::string("Error: no system tray is available in this build."))
                 << "\nRun 'vorsel-quibex --headless' to use the client without a tray."
                 << std::endl;
        console_ << "App stopped" << std::endl;
        running_ = false;
        return 2;
    }
    // Watched before the icon goes up, so a signal during a slow start-up already reaches
    // on_termination_signal.
    platform::watch_termination_signals(
        [this](int signal_number) { on_termination_signal(signal_number); });
    console_ << (is_windows() ? "Starting Windows tray app..." : "Starting Linux tray app...")
             << std::endl;
    // The icon first: a service that hangs must not keep the user without a tray for the
    // whole time-out of the start-up check. Until the check answers, the menu offers what a
    // signed-out, unreachable client offers.
    presenter_->create_icon();
    presenter_->set_status("idle");
    background_.start([this] { start_up_in_background(); });
    try {
        // Blocks until the tray's loop ends. An exception from it is printed and followed by the
        // same shutdown as a normal end.
        presenter_->tray()->run();
    } catch (const std::exception& e) {
        console_ << "Error: " << e.what() << std::endl;
    }
    // Tells the two ways out apart: still true means the loop ended without an exit having been
    // asked for, false means an exit is under way, whose session end gets a short wait.
    if (running_) {
        // The tray was closed from outside (the setup program before it replaces our files):
        // the windows we started go with it, as at Exit, but the session stays signed in.
        running_ = false;
        cancel_event_.set();
        reminder_->cancel();
        windows_->close_all();
    } else {
        end_session_wait();
    }
    console_ << "App stopped" << std::endl;
    return 0;
}

// Runs on a background thread beside the tray's loop, so the user may choose Exit at any point.
// running_ is looked at again after the slow steps, to keep a notice or a sign-in window from
// appearing while the program closes.
void VorselQuibexApp::start_up_in_background() {
    start_services();
    if (!running_)
        return;
    print_startup_summary();
    report_connection();
    // Replaces the first menu, which was drawn before the check and shows an unreachable,
    // signed-out client.
    presenter_->refresh_menu();
    if (!running_)
        return;
    greet_or_prompt_at_start();
    try {
        // Started last, once the start-up prompt has been decided; a timer that fails is logged
        // and leaves the rest running.
        reminder_->restart();
    } catch (const std::exception& e) {
        log::error("Failed starting auth reprompt timer: {}", e.what());
    }
}

int VorselQuibexApp::run_headless() {
    // Set before start_services, because the scheduler's before_auth_check hook reads it as soon
    // as cycles run.
    reload_while_signed_out_ = true;
    start_services();
    print_startup_summary();
    report_connection();
    const auto dirs = upload_scheduler_->upload_directories();
    // Valid includes a stored token with the service out of reach, so that case is greeted too. Of
    // the rest, only NoToken and Refused need the user to sign in; with other outcomes the service
    // gave no verdict on the token, and a later cycle may succeed unaided.
    if (state_.valid) {
        show_startup_greeting();
    } else if (const ValidationOutcome outcome = auth_app_->last_validation();
               outcome.kind != ValidationOutcome::Kind::NoToken &&
               outcome.kind != ValidationOutcome::Kind::Refused) {
        console_ << "Uploads wait - " << validation_problem(outcome)
                 << "; every upload cycle tries again." << std::endl;
    } else {
        if (outcome.kind == ValidationOutcome::Kind::Refused)
            console_ << sign_in_again_line() << std::endl;
        console_ << "Not signed in. Sign in from another terminal with:\n"
                 << "  vorsel-quibex --sign-in <e-mail address>"
                 << (options_.config_file ? " --config " + path_utf8(*options_.config_file)
                                          : std::string())
                 << "\n"
                 << "The next upload cycle picks the sign-in up." << std::endl;
    }
    // The signal only wakes this thread: an idle client sleeps here without polling. Watched
    // before the prompt says Ctrl-C stops it: a signal in between would end the process
    // without signing out.
    std::mutex signal_mutex;
    std::condition_variable signalled;
    bool stop = false;
    platform::watch_termination_signals([&](int) {
        // The flag changes under the mutex, so a signal that falls between the waiter's test and
        // its sleep is not lost.
        std::lock_guard lock(signal_mutex);
        stop = true;
        signalled.notify_all();
    });
    // Shows the parent of the last upload folder: "a/b" prints "a". The test for an empty list is
    // needed because back() on an empty vector is undefined.
    console_ << "Running headless; drop files into the folders below \""
             << path_utf8(dirs.empty() ? std::filesystem::path() : dirs.back().parent_path())
             << "\". Press Ctrl-C to stop." << std::endl;
    {
        std::unique_lock lock(signal_mutex);
        // The condition lets a signal that came before this point end the wait at once and sends a
        // chance wake-up back to sleep.
        signalled.wait(lock, [&] { return stop; });
    }
    console_ << "\nReceived signal, shutting down..." << std::endl;
    // The session ends before the scheduler stops: a stop that overruns may end the process
    // through on_stop_overrun, and what follows it would not run.
    sign_out_on_exit();
    running_ = false;
    cancel_event_.set();
    upload_scheduler_->stop();
    console_ << "App stopped" << std::endl;
    return 0;
}

// Returns 0 when no file failed, 1 when at least one did, and 2 when the upload could not run. So
// 5 and 0 give 0, 4 and 1 give 1, and an upload that found no files also gives 0.
int VorselQuibexApp::upload_now_once() {
    start_services();
    console_ << "Upload Now button clicked" << std::endl;
    // The start-up validation may already have met (and removed) a token the service refused.
    const ValidationOutcome at_start = auth_app_->last_validation();
    const auto [reachable, valid] = auth_app_->validate_token();
    state_.set({reachable, valid});
    ValidationOutcome outcome = auth_app_->last_validation();
    // Example: the start-up check ends Refused and the token is removed, then the second check
    // finds none and reports NoToken. Putting the first outcome back prints the line about signing
    // in again instead of "Not signed in".
    if (outcome.kind == ValidationOutcome::Kind::NoToken &&
        at_start.kind == ValidationOutcome::Kind::Refused)
        outcome = at_start;
    if (!reachable) {
        console_ << "Upload blocked - " << validation_problem(outcome) << std::endl;
        log::warning("Server may be unreachable or returning error status, Upload blocked");
        return 2;
    }
    if (!valid) {
        // "Not signed in" only when it is true: a refused token and a wrong address differ.
        if (outcome.kind == ValidationOutcome::Kind::NoToken) {
            console_ << "Not signed in - run 'vorsel-quibex --sign-in <e-mail address>' first"
                     << std::endl;
        } else if (outcome.kind == ValidationOutcome::Kind::Refused) {
            console_ << sign_in_again_line() << std::endl;
        } else {
            console_ << "Upload blocked - " << validation_problem(outcome) << std::endl;
        }
        return 2;
    }
    console_ << "Starting manual upload..." << std::endl;
    // An event still set from before would cancel the cycle that is handed it below.
    cancel_event_.clear();
    int success = 0;
    int failed = 0;
    try {
        // The cycle itself, not manual_upload: a cycle that could not run (no staging area)
        // involved no file and must not be reported as one that failed.
        std::tie(success, failed) = upload_scheduler_->run_upload_cycle(
            true,
            [this](const std::string& message, int current, int total) {
                // The progress bar's line is wiped first, or the message would run on from it.
                if (options_.progress_bar)
                    console_ << "\r" << std::string(terminal_progress_bar({}).size() + 8, ' ')
                             << "\r";
                console_ << message << " (" << current << "/" << total << ")" << std::endl;
            },
            60, &cancel_event_);
    } catch (const std::filesystem::filesystem_error& e) {
        // filesystem_error is itself a std::exception, so its handler has to stand before the
        // general one; only this type can name the folder.
        console_ << "Upload could not run - cannot use the folder " << path_utf8(e.path1()) << ": "
                 << e.code().message() << std::endl;
        log::error("Error in manual upload: {}", e.what());
        return 2;
    } catch (const std::exception& e) {
        console_ << "Upload could not run - " << e.what() << std::endl;
        log::error("Error in manual upload: {}", e.what());
        return 2;
    }
    // Reached only after a cycle that ran; the returns above leave the automatic schedule as it
    // was.
    upload_scheduler_->reset_schedule_timer();
    console_ << "Auto-upload timer reset (manual upload performed)" << std::endl;
    const int total = success + failed;
    console_ << "Upload results - Success: " << success << ", Failed: " << failed
             << ", Total: " << total << std::endl;
    console_ << describe_upload_outcome(success, failed).console_line << std::endl;
    return failed == 0 ? 0 : 1;
}

}  // namespace quibex
