#include "app/vorsel_quibex_app.h"

#include <csignal>
#include <filesystem>
#include <thread>
#include <tuple>

#include "app/mode_support.h"
#include "auth/auth_app.h"
#include "auth/session_manager.h"
#include "common/path_text.h"
#include "common/strings.h"
#include "http/utils.h"
#include "logging/init_logging.h"
#include "logging/log.h"
#include "pipeline/file_watcher.h"
#include "pipeline/upload_manager.h"
#include "platform/platform_factory.h"
#include "update/create_update_client.h"

namespace quibex {

namespace {

std::string fill_placeholders(std::string text, const std::vector<std::string>& args) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string numbered = "{" + std::to_string(i) + "}";
        if (auto pos = text.find(numbered); pos != std::string::npos) {
            text.replace(pos, numbered.size(), args[i]);
            continue;
        }
        if (auto pos = text.find("{}", next); pos != std::string::npos) {
            text.replace(pos, 2, args[i]);
            next = pos + args[i].size();
        }
    }
    return text;
}

}  // namespace

VorselQuibexApp::VorselQuibexApp(AppOptions options)
    : options_(std::move(options)), console_(*options_.console) {
    try {
        platform_manager_ = PlatformFactory::create_platform_manager();
    } catch (const std::exception& e) {
        log::error("Platform services unavailable: {}", e.what());
    }

    ConfigOptions config_options;
    config_options.platform_manager = platform_manager_;
    config_options.config_file = options_.config_file;
    config_manager_ = std::make_shared<ConfigFact>(config_options);
    Utils::set_config(config_manager_);
    init_logging(config_manager_.get());
    notifier_ = &get_notification_service();

    upload_manager_ = std::make_shared<UploadManager>(config_manager_);
    try {
        session_manager_ = std::make_shared<SessionManager>(config_manager_, console_);
    } catch (const std::exception& e) {
        log::warning("Failed initializing SessionManager: {}", e.what());
    }
    try {
        update_client_ = create_update_client(config_manager_);
        if (update_client_) {
            pending_update_ = update_client_->cached_update();
            log::info("Update client initialized");
        } else {
            log::info("Update client not supported on this platform");
        }
    } catch (const std::exception& e) {
        log::error("Failed initializing update client: {}", e.what());
        update_client_.reset();
    }

    file_watcher_ =
        std::make_shared<FileWatcher>(config_manager_, upload_manager_, nullptr, console_);
    file_watcher_->update_client = update_client_;
    file_watcher_->notifier = notifier_;
    file_watcher_->store_pending_update = [this](const PendingUpdate& update) {
        std::lock_guard lock(pending_mutex_);
        pending_update_ = update;
    };
    file_watcher_->show_update_dialog_callback = [this] {
        if (auto update = pending_update()) {
            // No update window exists in this build; the tray's menu would offer it.
            console_ << "An update to version " << update->version << " is available." << std::endl;
        }
    };

    auth_app_ = std::make_shared<AuthApp>(config_manager_);
    const auto [reachable, valid] = _validate_auth_startup();
    server_reachable_ = reachable;
    auth_valid_ = valid;
    file_watcher_->auth_app = auth_app_;

    try {
        tray_manager_ = PlatformFactory::create_tray_manager();
    } catch (const std::exception& e) {
        log::error("Tray manager factory unavailable: {}", e.what());
    }
    if (options_.start_watcher)
        file_watcher_->start_watching();
}

VorselQuibexApp::~VorselQuibexApp() {
    running_ = false;
    if (file_watcher_)
        file_watcher_->stop_watching();
}

std::string VorselQuibexApp::translate(const std::string& key,
                                       const std::string& default_text) const {
    return config_manager_->translate(key, default_text);
}

std::optional<PendingUpdate> VorselQuibexApp::pending_update() const {
    std::lock_guard lock(pending_mutex_);
    return pending_update_;
}

std::pair<bool, bool> VorselQuibexApp::_validate_auth_startup() {
    try {
        config_manager_->load_config();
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
    const bool present = !config_manager_->get("AUTH", "oauth_token", "").empty();
    console_ << "Process starting offline - keeping auth state: " << py_bool(present) << std::endl;
    log::info("Server unreachable at startup. Token present: {}", py_bool(present));
    return {false, present};
}

void VorselQuibexApp::show_notification(const std::string& title, const std::string& message,
                                        bool keys, const std::vector<std::string>& fmt_args) {
    std::string t = keys ? translate(title) : title;
    std::string m = keys ? translate(message) : message;
    m = fill_placeholders(m, fmt_args);
    notifier_->notify(t, m, icontains(t, "error") ? "error" : "info");
}

void VorselQuibexApp::print_startup_summary() {
    const WatcherStatus status = file_watcher_->get_status();
    console_ << "Vorsel Quibex Starting...\n"
             << "Upload folder: "
             << (status.directories.empty() ? "None" : status.directories.front()) << "\n"
             << "Upload URL: " << upload_manager_->get_upload_stats().at("upload_url") << "\n"
             << "Auto-upload interval: " << status.interval_minutes << " minutes\n"
             << "Pending files: " << status.pending_files << "\n"
             << "Auth status: " << (auth_valid_ ? "VALID" : "INVALID") << std::endl;
}

void VorselQuibexApp::report_connection() {
    try {
        if (!server_reachable_) {
            console_ << "Upload endpoint may be unreachable or returning error status."
                     << std::endl;
            log::warning("Upload endpoint may be unreachable or returning error status.");
            show_notification("connection_warning_title", "connection_warning_message", true);
        } else {
            console_ << "Upload endpoint reachable" << std::endl;
        }
    } catch (const std::exception& e) {
        console_ << "Connection check error: " << e.what() << std::endl;
    }
}

void VorselQuibexApp::sign_out_on_exit() {
    if (!session_manager_)
        return;
    try {
        session_manager_->deactivate_session();
    } catch (const std::exception& e) {
        log::debug("Session deactivate exception (ignored): {}", e.what());
    }
}

void VorselQuibexApp::run() {
    print_startup_summary();
    report_connection();
    if (!tray_manager_) {
        console_ << "System tray support is not part of this build. Run 'vorsel-quibex --headless' "
                    "to use the "
                    "client without a tray."
                 << std::endl;
        console_ << "App stopped" << std::endl;
        running_ = false;
        return;
    }
    tray_manager_->run();
    console_ << "App stopped" << std::endl;
    running_ = false;
}

int VorselQuibexApp::run_headless() {
    // Without a tray there is no sign-in window whose end triggers a reload: a sign-in made
    // from another terminal is picked up by reloading before each cycle while signed out.
    file_watcher_->before_auth_check = [config = config_manager_] {
        if (config->get("AUTH", "oauth_token", "").empty())
            config->load_config();
    };
    print_startup_summary();
    report_connection();
    const auto dirs = file_watcher_->upload_directories();
    if (auth_valid_) {
        const std::string email = config_manager_->get("AUTH", "email", "");
        show_notification(translate("quibex_started_title"),
                          email.empty() ? translate("auth_prefix") + translate("auth_valid")
                                        : fill_placeholders(translate("auth_logged_in"), {email}));
    } else {
        console_ << "Not signed in. Sign in from another terminal with:\n"
                 << "  vorsel-quibex --sign-in <e-mail address>"
                 << (options_.config_file ? " --config " + path_utf8(*options_.config_file)
                                          : std::string())
                 << "\n"
                 << "The next upload cycle picks the sign-in up." << std::endl;
    }
    console_ << "Running headless; drop files into the folders below \""
             << path_utf8(dirs.empty() ? std::filesystem::path() : dirs.back().parent_path())
             << "\". Press Ctrl-C to stop." << std::endl;

    install_interrupt_handlers();
    while (!interrupt_flag())
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    console_ << "\nReceived signal, shutting down..." << std::endl;
    sign_out_on_exit();
    running_ = false;
    cancel_event_.set();
    file_watcher_->stop_watching();
    console_ << "App stopped" << std::endl;
    return 0;
}

int VorselQuibexApp::upload_now_once() {
    console_ << "Upload Now button clicked" << std::endl;
    const auto [reachable, valid] = auth_app_->validate_token();
    server_reachable_ = reachable;
    auth_valid_ = valid;
    if (!reachable) {
        console_ << "Upload blocked - server unreachable" << std::endl;
        log::warning("Server may be unreachable or returning error status, Upload blocked");
        return 2;
    }
    if (!valid) {
        console_ << "Not signed in - run 'vorsel-quibex --sign-in <e-mail address>' first"
                 << std::endl;
        return 2;
    }
    console_ << "Starting manual upload..." << std::endl;
    cancel_event_.clear();
    int success = 0;
    int failed = 0;
    try {
        // The cycle itself, not manual_upload: a cycle that could not run (no staging area)
        // involved no file and must not be reported as one that failed.
        std::tie(success, failed) = file_watcher_->run_upload_cycle(
            true,
            [this](const std::string& message, int current, int total) {
                console_ << message << " (" << current << "/" << total << ")" << std::endl;
            },
            60, &cancel_event_);
    } catch (const std::filesystem::filesystem_error& e) {
        console_ << "Upload could not run - cannot use the folder " << path_utf8(e.path1()) << ": "
                 << e.code().message() << std::endl;
        log::error("Error in manual upload: {}", e.what());
        return 2;
    } catch (const std::exception& e) {
        console_ << "Upload could not run - " << e.what() << std::endl;
        log::error("Error in manual upload: {}", e.what());
        return 2;
    }
    file_watcher_->reset_schedule_timer();
    console_ << "Auto-upload timer reset (manual upload performed)" << std::endl;
    const int total = success + failed;
    console_ << "Upload results - Success: " << success << ", Failed: " << failed
             << ", Total: " << total << std::endl;
    if (total == 0) {
        console_ << "No files found to upload" << std::endl;
    } else if (failed == 0) {
        console_ << "Upload successful - " << success << " files" << std::endl;
    } else if (success == 0) {
        console_ << "Upload failed - " << failed << " files" << std::endl;
    } else {
        console_ << "Partial upload - Success: " << success << ", Failed: " << failed << std::endl;
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace quibex
