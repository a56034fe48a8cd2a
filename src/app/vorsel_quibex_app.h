#pragma once

#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/cancel_event.h"
#include "config/config_fact.h"
#include "notifications/notification_service.h"
#include "platform/platform_manager.h"
#include "platform/tray_manager.h"
#include "update/pending_update.h"

namespace quibex {

class AuthApp;
class BaseUpdateClient;
class FileWatcher;
class SessionManager;
class UploadManager;

struct AppOptions {
    // The base configuration file (--config).
    std::optional<std::filesystem::path> config_file;
    std::ostream* console = &std::cout;
    // Tray and headless runs start the watcher; a one-shot upload does not.
    bool start_watcher = true;
};

// The application object: creates every service once, in start-up order, and owns them for
// the life of the process.
class VorselQuibexApp {
  public:
    explicit VorselQuibexApp(AppOptions options = {});
    ~VorselQuibexApp();
    VorselQuibexApp(const VorselQuibexApp&) = delete;
    VorselQuibexApp& operator=(const VorselQuibexApp&) = delete;

    // The tray application: start-up summary, then the tray loop.
    void run();
    // The same services without a tray, until SIGINT or SIGTERM. Returns the exit status.
    int run_headless();
    // One manual upload cycle with the tray's console lines. 0: nothing failed, 1: some files
    // failed, 2: the cycle could not run.
    int upload_now_once();

    // (server reachable, token valid) at start, with the offline rule.
    std::pair<bool, bool> _validate_auth_startup();
    // Keyed texts are translated first; "{}" placeholders are filled from fmt_args.
    void show_notification(const std::string& title, const std::string& message, bool keys = false,
                           const std::vector<std::string>& fmt_args = {});

    ConfigFact& config() { return *config_manager_; }
    FileWatcher& file_watcher() { return *file_watcher_; }
    std::string translate(const std::string& key, const std::string& default_text = "") const;
    std::optional<PendingUpdate> pending_update() const;

  private:
    void print_startup_summary();
    void report_connection();
    void sign_out_on_exit();

    AppOptions options_;
    std::ostream& console_;
    std::shared_ptr<PlatformManager> platform_manager_;
    std::shared_ptr<ConfigFact> config_manager_;
    BaseNotificationService* notifier_ = nullptr;
    std::shared_ptr<UploadManager> upload_manager_;
    std::shared_ptr<SessionManager> session_manager_;
    std::shared_ptr<BaseUpdateClient> update_client_;
    mutable std::mutex pending_mutex_;
    std::optional<PendingUpdate> pending_update_;
    std::shared_ptr<FileWatcher> file_watcher_;
    std::shared_ptr<AuthApp> auth_app_;
    std::atomic<bool> server_reachable_{false};
    std::atomic<bool> auth_valid_{false};
    std::unique_ptr<TrayManager> tray_manager_;
    CancelEvent cancel_event_;
    std::atomic<bool> running_{true};
};

}  // namespace quibex
