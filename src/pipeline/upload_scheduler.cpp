#include "pipeline/upload_scheduler.h"

#include <algorithm>
#include <utility>

#include "auth/auth_app.h"
#include "auth/validation_message.h"
#include "common/path_text.h"
#include "common/strings.h"
#include "config/checked_setting.h"
#include "config/config_store.h"
#include "logging/log.h"
#include "notifications/notification_service.h"
#include "pipeline/file_processor.h"
#include "pipeline/metrics.h"
#include "pipeline/watched_directories.h"
#include "platform/short_time.h"
#include "update/base_update_client.h"

namespace quibex {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

UploadScheduler::UploadScheduler(std::shared_ptr<ConfigStore> config,
                                 std::shared_ptr<UploadManager> upload_manager,
                                 std::shared_ptr<Clock> clock, std::ostream& console)
    : config_(std::move(config)),
      upload_manager_(std::move(upload_manager)),
      clock_(clock ? std::move(clock) : system_clock()),
      console_(console),
      scheduler_(clock_) {
    processor_ =
        upload_manager_ ? upload_manager_->processor() : std::make_shared<FileProcessor>(config_);
    app_start_time_ = clock_->now();
    interval_minutes_ =
        checked_int_setting(*config_, "SETTINGS", "upload_interval_minutes", 1, 1, 24 * 60);
    try {
        schedule_enabled_ = config_->get_bool("SETTINGS", "schedule_enabled");
    } catch (const std::exception&) {
        schedule_enabled_ = true;
    }
    upload_directories_ = get_upload_directories(utf8_path(config_->get_base_path()),
                                                 config_->get("DIRECTORIES", "source_dirs", ""));
}

UploadScheduler::~UploadScheduler() {
    stop();
    bool done = false;
    {
        std::unique_lock lock(threads_mutex_);
        done = threads_done_.wait_for(lock, STOP_BOUND, [this] { return busy_threads_ == 0; });
    }
    if (!done) {
        log::warning("Stopping while an upload or update check is still waiting for the service");
        if (on_stop_overrun)
            on_stop_overrun();
    }
    for (auto* t : {&scheduler_thread_, &update_thread_}) {
        if (t->joinable())
            t->join();
    }
}

std::thread UploadScheduler::start_thread(std::function<void()> body) {
    {
        std::lock_guard lock(threads_mutex_);
        ++busy_threads_;
    }
    return std::thread([this, body = std::move(body)] {
        try {
            body();
        } catch (const std::exception& e) {
            log::error("Watcher thread failed: {}", e.what());
        }
        std::lock_guard lock(threads_mutex_);
        --busy_threads_;
        threads_done_.notify_all();
    });
}

void UploadScheduler::wake_scheduler() {
    std::lock_guard lock(wake_mutex_);
    wake_.notify_all();
}

void UploadScheduler::register_jobs() {
    if (schedule_enabled_) {
        scheduler_.add_job("upload", std::chrono::minutes(interval_minutes_),
                           [this] { scheduled_upload(); });
    }
    scheduler_.add_job("update-check", std::chrono::hours(24), [this] { run_update_check(); });
}

void UploadScheduler::set_times(std::optional<std::chrono::system_clock::time_point> last,
                                std::optional<std::chrono::system_clock::time_point> next,
                                bool change_last) {
    std::lock_guard lock(times_mutex_);
    if (change_last)
        last_upload_time_ = last;
    next_upload_time_ = next;
}

void UploadScheduler::schedule_next_upload() {
    // A full interval from now while the timer is on; no next time while it is off.
    set_times(std::nullopt,
              schedule_enabled_
                  ? std::optional(clock_->now() + std::chrono::minutes(interval_minutes_))
                  : std::nullopt,
              false);
}

void UploadScheduler::notify_timing() {
    if (!on_timing_changed)
        return;
    try {
        on_timing_changed(get_timing_info());
    } catch (...) {
        // The tooltip is a nicety; its failures never reach the scheduler.
    }
}

TimingInfo UploadScheduler::get_timing_info() const {
    std::lock_guard lock(times_mutex_);
    TimingInfo info;
    if (last_upload_time_)
        info.last_upload_time = format_short_time(*last_upload_time_);
    if (next_upload_time_)
        info.next_upload_time = format_short_time(*next_upload_time_);
    info.interval_minutes = interval_minutes_;
    return info;
}

WatcherStatus UploadScheduler::get_status() {
    WatcherStatus status;
    status.running = running_;
    status.interval_minutes = interval_minutes_;
    for (const auto& dir : upload_directories_)
        status.directories.push_back(path_utf8(dir));
    std::set<fs::path> ready_now;
    {
        std::lock_guard lock(cycle_lock_);
        ready_now = ready_now_;
    }
    status.pending_files = processor_->scan_pending_files(upload_directories_, ready_now);
    return status;
}

void UploadScheduler::start() {
    if (running_) {
        log::warning("File scheduler already running");
        return;
    }
    running_ = true;
    stop_event_.clear();
    if (update_client) {
        bool due = false;
        try {
            due = update_client->should_check_update();
        } catch (const std::exception& e) {
            log::debug("Update check test failed: {}", e.what());
        }
        if (due)
            update_thread_ = start_thread([this] { run_update_check(); });
    }
    register_jobs();
    // Recovery runs before anything else: what an interrupted run left staged is then known
    // to the start-up summary and sent by the first cycle, which it makes due at once.
    recover_orphaned_temp_files();
    scheduler_thread_ = start_thread([this] { scheduler_loop(); });
    schedule_next_upload();
    notify_timing();
    log::info("File scheduler started");
}

void UploadScheduler::scheduler_loop() {
    while (running_) {
        scheduler_.run_pending();
        // Sleep until the next job falls due (at most a minute, so a changed wall clock is
        // noticed); stop, reset and switch wake the loop at once.
        std::unique_lock lock(wake_mutex_);
        auto wait = 60s;
        if (auto due = scheduler_.next_due()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::seconds>(*due - clock_->now()) + 1s;
            wait = std::clamp<std::chrono::seconds>(left, 1s, 60s);
        }
        wake_.wait_for(lock, wait, [this] { return !running_; });
    }
}

void UploadScheduler::stop() {
    const bool was_running = running_.exchange(false);
    stop_event_.set();
    scheduler_.clear();
    wake_scheduler();
    if (was_running)
        log::info("File scheduler stopped");
}

void UploadScheduler::reset_schedule_timer() {
    try {
        scheduler_.clear();
        register_jobs();
        log::info("Auto-upload schedule timer reset");
        schedule_next_upload();
        notify_timing();
        wake_scheduler();
    } catch (const std::exception& e) {
        log::debug("Schedule timer reset failed: {}", e.what());
    }
}

void UploadScheduler::set_schedule_enabled(bool enabled) {
    schedule_enabled_ = enabled;
    try {
        config_->set("SETTINGS", "schedule_enabled", enabled ? "True" : "False");
        config_->save_config();
    } catch (const std::exception& e) {
        log::error("Failed to save schedule_enabled to config: {}", e.what());
    }
    if (!running_)
        return;
    try {
        scheduler_.clear();
        scheduler_.add_job("update-check", std::chrono::hours(24), [this] { run_update_check(); });
        if (enabled) {
            scheduler_.add_job("upload", std::chrono::minutes(interval_minutes_),
                               [this] { scheduled_upload(); });
            set_times(std::nullopt, clock_->now() + std::chrono::minutes(interval_minutes_), false);
            log::info("Upload schedule enabled");
        } else {
            set_times(std::nullopt, std::nullopt, false);
            log::info("Upload schedule disabled");
        }
        notify_timing();
        wake_scheduler();
    } catch (const std::exception& e) {
        log::error("Failed to update schedule in set_schedule_enabled: {}", e.what());
    }
}

void UploadScheduler::scheduled_upload() {
    try {
        {
            std::lock_guard lock(times_mutex_);
            last_upload_time_ = clock_->now();
        }
        run_upload_cycle(false, {}, std::nullopt, &stop_event_);
        set_times(std::nullopt, clock_->now() + std::chrono::minutes(interval_minutes_), false);
        notify_timing();
    } catch (const std::exception& e) {
        log::error("Error in scheduled upload: {}", e.what());
    }
}

std::pair<int, int> UploadScheduler::manual_upload(const ProgressCallback& callback,
                                                   std::optional<int> timeout_override,
                                                   const CancelEvent* cancel_event) {
    try {
        auto result = run_upload_cycle(true, callback, timeout_override, cancel_event);
        const auto now = clock_->now();
        set_times(now, now + std::chrono::minutes(interval_minutes_), true);
        return result;
    } catch (const std::exception& e) {
        log::error("Error in manual upload: {}", e.what());
        return {0, 1};
    }
}

std::pair<int, int> UploadScheduler::run_upload_cycle(bool manual,
                                                      const ProgressCallback& external_callback,
                                                      std::optional<int> timeout_override,
                                                      const CancelEvent* cancel_event) {
    recover_orphaned_temp_files();
    if (!auth_app) {
        log::warning("Auth app not available for pre-upload check");
        return {0, 0};
    }
    std::pair<bool, bool> validation;
    try {
        if (before_auth_check)
            before_auth_check();
        validation = auth_app->validate_token();
    } catch (const std::exception& e) {
        log::error("Network error during pre-upload check: {}", e.what());
        return {0, 0};
    }
    const ValidationOutcome outcome = auth_app->last_validation();
    // The gate ends a cycle quietly; a manual cycle also says why on the console, and a sign-in
    // the service refused is said in every mode, since nothing else will tell a headless user.
    auto skipped = [&](bool warning, const char* line) {
        if (warning) {
            log::warning("{}", line);
        } else {
            log::info("{}", line);
        }
        if (manual) {
            console_ << "Upload skipped - " << validation_problem(outcome) << std::endl;
        }
        if (outcome.kind == ValidationOutcome::Kind::Refused)
            console_ << sign_in_again_line() << std::endl;
        return std::make_pair(0, 0);
    };
    if (!validation.first)
        return skipped(true, "Upload cycle aborted - server unreachable or network error");
    if (config_->token().empty() && outcome.kind != ValidationOutcome::Kind::Refused) {
        return skipped(false, "Upload cycle skipped - no OAuth token present");
    }
    if (!validation.second)
        return skipped(true, "Upload cycle aborted - token invalid server-side");

    std::vector<fs::path> staged;
    std::vector<FailureRecord> not_staged;
    {
        std::lock_guard lock(cycle_lock_);
        staged = processor_->collect_ready_files(upload_directories_, manual, &not_staged,
                                                 std::exchange(ready_now_, {}));
        std::lock_guard in_flight_lock(in_flight_mutex_);
        in_flight_.insert(staged.begin(), staged.end());
    }
    // Whatever happens below, these files stop being this cycle's own when it ends.
    struct Release {
        UploadScheduler& scheduler;
        const std::vector<fs::path>& files;
        ~Release() {
            std::lock_guard lock(scheduler.in_flight_mutex_);
            for (const auto& f : files) {
                auto it = scheduler.in_flight_.find(f);
                if (it != scheduler.in_flight_.end())
                    scheduler.in_flight_.erase(it);
            }
        }
    } release{*this, staged};

    // Files that could not be staged stay where they are; they count as failed, so a run
    // never reports success while files it should have sent stay behind.
    const int unstaged = static_cast<int>(not_staged.size());
    for (const auto& [file, reason] : not_staged) {
        if (manual)
            console_ << "Could not take " << path_utf8(file) << ": " << reason << std::endl;
    }
    if (staged.empty()) {
        if (unstaged > 0) {
            log::warning("Upload cycle: {} ready files could not be staged", unstaged);
        } else {
            log::info("Upload cycle: no files found");
        }
        return {0, unstaged};
    }
    log::info("Upload cycle: staged {} files", staged.size());
    if (manual)
        console_ << "Staged " << staged.size() << " file(s) for upload" << std::endl;

    ProgressCallback relay;
    if (external_callback) {
        relay = [&external_callback](const std::string& message, int current, int total) {
            external_callback(message, current, total);
            log::info("Upload progress: {} ({}/{})", message, current, total);
        };
    }
    // Each batch is backed up as soon as its acknowledgement is judged: a run cut short later
    // then sends nothing again that the service already has.
    auto back_up = [this](const std::vector<fs::path>& delivered) {
        processor_->mark_delivered(delivered);
        processor_->backup_files(delivered);
    };
    const BatchResult result =
        upload_manager_->upload_files_batch(staged, relay, timeout_override, cancel_event, back_up);
    int documents = 0;
    for (const auto& f : result.delivered) {
        if (!is_companion_name(path_utf8(f.filename())))
            ++documents;
    }
    const int failed = static_cast<int>(result.failed.size()) + unstaged;
    if (std::any_of(result.failed.begin(), result.failed.end(),
                    [](const FailureRecord& f) { return f.reason == "Auth error 401"; })) {
        console_ << sign_in_again_line() << std::endl;
    }
    log::info("Cycle complete - Success: {}, Failed: {}", documents, failed);

    if (!result.failed.empty()) {
        try {
            requeue_failed(result.failed);
        } catch (const std::exception& e) {
            log::error("Failed requeue process: {}", e.what());
        }
    }
    try {
        update_metrics(utf8_path(config_->get_base_path()), documents, failed,
                       static_cast<int>(staged.size()), clock_->now());
    } catch (const std::exception& e) {
        log::debug("Metrics update failed: {}", e.what());
    }
    try {
        const int removed = processor_->cleanup_old_backups();
        log::info("Backup cleanup complete. Removed {} old folders.", removed);
    } catch (const std::exception& e) {
        log::error("Backup cleanup failed: {}", e.what());
    }
    if (failed > 0 && refresh_menu_callback) {
        try {
            refresh_menu_callback();
        } catch (const std::exception& e) {
            log::debug("Menu refresh failed: {}", e.what());
        }
    }
    return {documents, failed};
}

void UploadScheduler::run_update_check() {
    if (!update_client) {
        log::debug("Update client not available, skipping check");
        return;
    }
    try {
        log::info("Performing scheduled update check");
        std::optional<PendingUpdate> info = update_client->check_for_updates();
        update_client->record_update_check();
        if (!info) {
            log::info("No updates available");
            return;
        }
        const UpdateEvaluation evaluation = update_client->evaluate_update(info);
        if (!evaluation.available)
            return;
        if (store_pending_update)
            store_pending_update(*info);
        if (refresh_menu_callback)
            refresh_menu_callback();
        if (!update_client->should_notify_update(*info))
            return;
        if (show_update_dialog_callback) {
            try {
                show_update_dialog_callback();
            } catch (const std::exception& e) {
                log::error("Failed to show update dialog: {}", e.what());
            }
        }
        update_client->record_update_notification(*info);
        if (notifier != nullptr) {
            try {
                const std::string title =
                    evaluation.mandatory
                        ? config_->translate("critical_update_required", "Update Available")
                        : config_->translate("update_available_notification", "Update Available");
                notifier->show_notification(
                    title, "Version " + evaluation.latest_version.value_or(info->version) + " - " +
                               evaluation.reason);
                log::info("Update notification sent: {}", title);
            } catch (const std::exception& e) {
                log::error("Failed to show update notification: {}", e.what());
            }
        }
    } catch (const std::exception& e) {
        log::error("Update check failed: {}", e.what());
    }
}

}  // namespace quibex
