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
#include "pipeline/failed_queue.h"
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

struct SchedulerStatus {
    bool running = false;
    int interval_minutes = 1;
    std::vector<std::string> directories;
    int pending_files = 0;  // ready in the watched folders, or left staged by an interrupted run
};

// What the application gives the scheduler at construction: the services it calls and the
// callbacks through which it reaches the shell. Every member may be left empty; each has an
// initialiser, so a designated initialiser names only the ones it sets without a warning.
struct UploadSchedulerHooks {
    // Checks the token before every cycle; without it no cycle uploads.
    std::shared_ptr<AuthApp> auth_app{};
    // The daily update check; without it there is none.
    std::shared_ptr<BaseUpdateClient> update_client{};
    BaseNotificationService* notifier = nullptr;
    // After a cycle with failed files, a retry of the failed ones and a found update.
    std::function<void()> refresh_menu{};
    // A found update the user is to be told about.
    // Opens the update window; false when it cannot open now (another window is up), and the
    // update is then announced later rather than recorded as announced.
    std::function<bool()> show_update_dialog{};
    std::function<void(const PendingUpdate&)> store_pending_update{};
    std::function<void(const TimingInfo&)> on_timing_changed{};
    // Called when the scheduler is destroyed while one of its threads is still busy after the
    // stop bound (a cycle inside a network request that only its time-out ends). Those threads
    // reach into the scheduler, so the application ends the process here: stopping happens on
    // the way out, and it must not wait for the service. Without it the destructor waits.
    std::function<void()> on_stop_overrun{};
    // Called before the authentication gate of every cycle, on the cycle's thread (the headless
    // client reloads the configuration there while signed out, to see a sign-in made by another
    // process).
    std::function<void()> before_auth_check{};
    // The service refused the token at a cycle's gate (the token has been removed): the user
    // is to see the signed-out menu and be asked to sign in again now, not at the next reminder.
    std::function<void()> on_sign_in_refused{};
};

// What a cycle the user asked for came to.
struct ManualCycle {
    enum class Kind {
        Ran,          // delivered and failed say what happened (both 0: nothing to upload)
        Blocked,      // the token check stopped it; the auth app's last validation says why
        CouldNotRun,  // a folder could not be used, or another error before anything was sent
    };
    Kind kind = Kind::Ran;
    int delivered = 0;
    int failed = 0;
    // CouldNotRun: the folder that could not be used (empty for another error) and the error.
    std::string folder;
    std::string error;
};

// Drives the upload pipeline: the watched directories, the upload cycle behind the
// authentication gate (stage, send, settle), the timer and the daily update check. It owns the
// failed-upload queue that its cycles feed.
class UploadScheduler {
  public:
    UploadScheduler(std::shared_ptr<ConfigStore> config,
                    std::shared_ptr<UploadManager> upload_manager, UploadSchedulerHooks hooks = {},
                    std::shared_ptr<Clock> clock = nullptr, std::ostream& console = std::cout);
    ~UploadScheduler();
    UploadScheduler(const UploadScheduler&) = delete;
    UploadScheduler& operator=(const UploadScheduler&) = delete;

    void start();
    void stop();
    std::pair<int, int> manual_upload(const ProgressCallback& callback = {},
                                      std::optional<int> timeout_override = std::nullopt,
                                      const CancelEvent* cancel_event = nullptr);
    // `gate_passed`, when given, tells whether the token check let the cycle go ahead: a
    // cycle it stopped sent nothing, which is not the same as finding nothing to send.
    std::pair<int, int> run_upload_cycle(bool manual = false,
                                         const ProgressCallback& external_callback = {},
                                         std::optional<int> timeout_override = std::nullopt,
                                         const CancelEvent* cancel_event = nullptr,
                                         bool* gate_passed = nullptr);
    // The cycle a user asked for, with what really happened; the last-upload time moves only
    // when something was delivered, the next one a full interval on.
    ManualCycle run_manual_cycle(const ProgressCallback& callback = {},
                                 std::optional<int> timeout_override = std::nullopt,
                                 const CancelEvent* cancel_event = nullptr);
    void reset_schedule_timer();
    void set_schedule_enabled(bool enabled);
    bool schedule_enabled() const { return schedule_enabled_; }
    bool running() const { return running_; }
    TimingInfo get_timing_info() const;
    SchedulerStatus get_status();

    FailedQueue& failed_queue() { return failed_queue_; }
    // Returns what an interrupted run left staged, beside the cycles (it takes the cycle lock);
    // at the first call, the first timed cycle falls due at once to send it.
    void recover_orphaned_temp_files();
    // Sends the quarantined files back for one more attempt and refreshes the menu. Returns the
    // number of documents sent back.
    int retry_failed_uploads();

    // Runs the due scheduler jobs once (the scheduler thread does this; tests call it directly).
    int run_pending_jobs() { return scheduler_.run_pending(); }
    std::vector<std::string> job_names() const { return scheduler_.job_names(); }
    void run_update_check();

    const std::vector<std::filesystem::path>& upload_directories() const {
        return upload_directories_;
    }
    int interval_minutes() const { return interval_minutes_; }

    // How long the destructor waits for a busy thread before it calls on_stop_overrun.
    static constexpr std::chrono::milliseconds STOP_BOUND{800};

  private:
    // The files one cycle took into the staging area, and the ready ones it could not take.
    struct StagedFiles {
        std::vector<std::filesystem::path> files;
        std::vector<FailureRecord> not_staged;
    };

    // The steps of a cycle, in order. The gate: false ends the cycle before any file moves.
    bool pass_auth_gate(bool manual);
    // Takes the ready files into the staging area, each with its record, and marks them as
    // this cycle's own so recovery leaves them alone (release_in_flight ends that).
    StagedFiles stage(bool manual);
    void release_in_flight(const std::vector<std::filesystem::path>& files);
    // Sends the staged files in batches; each batch is backed up once it is acknowledged.
    BatchResult send(const std::vector<std::filesystem::path>& staged,
                     const ProgressCallback& external_callback, std::optional<int> timeout_override,
                     const CancelEvent* cancel_event);
    // Failed files to the queue, metrics, old backups pruned, the menu refreshed after failures.
    // Returns (documents delivered, files failed).
    std::pair<int, int> settle(const StagedFiles& staged, const BatchResult& result);

    void register_jobs();
    void scheduled_upload();
    void scheduler_loop();
    void notify_timing();
    void schedule_next_upload();
    void set_times(std::optional<std::chrono::system_clock::time_point> last,
                   std::optional<std::chrono::system_clock::time_point> next, bool change_last);
    void wake_scheduler();
    // Runs `body` on a thread of the scheduler that the destructor waits for within a bound.
    std::thread start_thread(std::function<void()> body);

    std::shared_ptr<ConfigStore> config_;
    std::shared_ptr<UploadManager> upload_manager_;
    const UploadSchedulerHooks hooks_;
    std::shared_ptr<Clock> clock_;
    std::ostream& console_;
    std::shared_ptr<FileProcessor> processor_;
    FailedQueue failed_queue_;
    std::vector<std::filesystem::path> upload_directories_;
    int interval_minutes_ = 1;
    // Set by the first orphan recovery: what is staged then was left by an earlier run.
    std::atomic<bool> recovered_once_{false};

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
