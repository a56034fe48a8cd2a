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
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/cancel_event.h"
#include "common/clock.h"
#include "pipeline/job_scheduler.h"
#include "pipeline/upload_manager.h"

namespace quibex {

class AuthApp;
class BaseUpdateClient;
class BaseNotificationService;
class ConfigStore;
class FileProcessor;
struct PendingUpdate;

struct TimingInfo {
    std::string last_upload_time;  // formatted, or empty
    std::string next_upload_time;
    int interval_minutes = 1;
};

struct WatcherStatus {
    bool running = false;
    int interval_minutes = 1;
    std::vector<std::string> directories;
    int pending_files = 0;  // ready in the watched folders, or left staged by an interrupted run
};

// Drives the upload pipeline: the watched directories, the upload cycle behind the
// authentication gate, the timer, the failed-upload queue and the daily update check.
class UploadScheduler {
  public:
    UploadScheduler(std::shared_ptr<ConfigStore> config,
                    std::shared_ptr<UploadManager> upload_manager,
                    std::shared_ptr<Clock> clock = nullptr, std::ostream& console = std::cout);
    ~UploadScheduler();
    UploadScheduler(const UploadScheduler&) = delete;
    UploadScheduler& operator=(const UploadScheduler&) = delete;

    void start();
    void stop();
    std::pair<int, int> manual_upload(const ProgressCallback& callback = {},
                                      std::optional<int> timeout_override = std::nullopt,
                                      const CancelEvent* cancel_event = nullptr);
    std::pair<int, int> run_upload_cycle(bool manual = false,
                                         const ProgressCallback& external_callback = {},
                                         std::optional<int> timeout_override = std::nullopt,
                                         const CancelEvent* cancel_event = nullptr);
    void reset_schedule_timer();
    void set_schedule_enabled(bool enabled);
    bool schedule_enabled() const { return schedule_enabled_; }
    bool running() const { return running_; }
    TimingInfo get_timing_info() const;
    WatcherStatus get_status();

    // The failed-upload queue.
    void requeue_failed(const std::vector<FailureRecord>& failed_info);
    void recover_orphaned_temp_files();
    int retry_failed_uploads();
    int get_failed_files_count();

    // Runs the due scheduler jobs once (the scheduler thread does this; tests call it directly).
    int run_pending_jobs() { return scheduler_.run_pending(); }
    std::vector<std::string> job_names() const { return scheduler_.job_names(); }
    void run_update_check();

    const std::vector<std::filesystem::path>& upload_directories() const {
        return upload_directories_;
    }
    int interval_minutes() const { return interval_minutes_; }

    // Hooks, set by the application before start.
    std::shared_ptr<AuthApp> auth_app;
    std::shared_ptr<BaseUpdateClient> update_client;
    BaseNotificationService* notifier = nullptr;
    std::function<void()> refresh_menu_callback;
    std::function<void()> show_update_dialog_callback;
    std::function<void(const PendingUpdate&)> store_pending_update;
    std::function<void(const TimingInfo&)> on_timing_changed;
    // Called when the scheduler is destroyed while one of its threads is still busy after the
    // stop bound (a cycle inside a network request that only its time-out ends). Those threads
    // reach into the scheduler, so the application ends the process here: stopping happens on
    // the way out, and it must not wait for the service. Without a hook the destructor waits.
    std::function<void()> on_stop_overrun;
    static constexpr std::chrono::milliseconds STOP_BOUND{800};
    // Called before the authentication gate of every cycle (the headless client reloads the
    // configuration there while signed out, to see a sign-in made by another process).
    std::function<void()> before_auth_check;

  private:
    void register_jobs();
    void scheduled_upload();
    void scheduler_loop();
    void notify_timing();
    void schedule_next_upload();
    void set_times(std::optional<std::chrono::system_clock::time_point> last,
                   std::optional<std::chrono::system_clock::time_point> next, bool change_last);
    std::filesystem::path requeue_base_path() const;
    std::filesystem::path fallback_source_dir(const std::filesystem::path& base,
                                              const std::string& category) const;
    // `interrupted`: the files were cut off by an interrupted run, not refused; they go back
    // without spending an attempt.
    // Returns where the files went back to.
    std::vector<std::filesystem::path> requeue_locked(const std::vector<FailureRecord>& failed_info,
                                                      bool interrupted);
    void sweep_atomic_write_leftovers();
    void wake_scheduler();
    // Runs `body` on a thread of the scheduler that the destructor waits for within a bound.
    std::thread start_thread(std::function<void()> body);

    std::shared_ptr<ConfigStore> config_;
    std::shared_ptr<UploadManager> upload_manager_;
    std::shared_ptr<Clock> clock_;
    std::ostream& console_;
    std::shared_ptr<FileProcessor> processor_;
    std::vector<std::filesystem::path> upload_directories_;
    int interval_minutes_ = 1;
    std::chrono::system_clock::time_point app_start_time_;
    std::atomic<bool> swept_leftovers_{false};

    std::atomic<bool> running_{false};
    std::atomic<bool> schedule_enabled_{true};
    mutable std::mutex times_mutex_;
    std::optional<std::chrono::system_clock::time_point> last_upload_time_;
    std::optional<std::chrono::system_clock::time_point> next_upload_time_;

    std::mutex cycle_lock_;
    // Returned at start from the staging area, where an interrupted run had left them: they
    // were old enough when staged, so the next cycle takes them without the age wait
    // (guarded by cycle_lock_).
    std::set<std::filesystem::path> ready_now_;
    // Staged by a cycle that has not yet backed them up or requeued them: orphan recovery
    // must not take them from under it.
    std::mutex in_flight_mutex_;
    std::multiset<std::filesystem::path> in_flight_;

    JobScheduler scheduler_;
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    // Ends the cycles of the timer between requests when the scheduler stops.
    CancelEvent stop_event_;
    std::mutex threads_mutex_;
    std::condition_variable threads_done_;
    int busy_threads_ = 0;
    std::thread scheduler_thread_;
    std::thread update_thread_;
};

}  // namespace quibex
