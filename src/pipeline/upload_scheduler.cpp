/*
 * Runs timed uploads and update checks on a loop thread and keeps the last and next upload times
 * shown to the user. start() registers the jobs, recovers staged leftovers and only then starts
 * the loop, which runs what is due and sleeps until the next job. Timed and manual uploads share
 * run_upload_cycle and differ in how they report errors and move the times. The times, the
 * recovered paths and the thread count each have their own mutex. stop() only signals; the
 * destructor waits for the threads and joins them.
 */
#include "pipeline/upload_scheduler.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "common/path_text.h"
#include "common/strings.h"
#include "config/checked_setting.h"
#include "config/config_store.h"
#include "config/store_texts.h"
#include "localization/placeholders.h"
#include "logging/log.h"
#include "notifications/notification_service.h"
#include "pipeline/file_processor.h"
#include "pipeline/watched_directories.h"
#include "platform/short_time.h"
#include "update/base_update_client.h"

namespace quibex {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Members are initialised in the order the class declares them, not the order written here:
// config_, upload_manager_ and clock_ must stay declared before processor_, failed_queue_ and
// scheduler_, which are built from them.
UploadScheduler::UploadScheduler(std::shared_ptr<ConfigStore> config,
                                 std::shared_ptr<UploadManager> upload_manager,
                                 UploadSchedulerHooks hooks, std::shared_ptr<Clock> clock,
                                 std::ostream& console)
    : config_(std::move(config)),
      upload_manager_(std::move(upload_manager)),
      hooks_(std::move(hooks)),
      clock_(clock ? std::move(clock) : system_clock()),
      console_(console),
      processor_(upload_manager_ ? upload_manager_->processor()
                                 : std::make_shared<FileProcessor>(config_)),
      failed_queue_(config_, processor_, clock_),
      scheduler_(clock_) {
    interval_minutes_ = checked_int_setting(*config_, key::upload_interval_minutes, 1, 1, 24 * 60);
    try {
        schedule_enabled_ = config_->get_bool(key::schedule_enabled);
    } catch (const std::exception&) {
        schedule_enabled_ = true;
    }
    // This also creates missing folders, so a folder that cannot be created throws out of the
    // constructor.
    upload_directories_ = get_upload_directories(utf8_path(config_->get_base_path()),
                                                 config_->get(key::source_dirs, ""));
}

// Threads started here capture this, so none may outlive the object. The bounded wait only decides
// whether on_stop_overrun is called; if that hook is empty or returns, the joins below wait as
// long as the thread needs.
UploadScheduler::~UploadScheduler() {
    stop();
    bool done = false;
    {
        std::unique_lock lock(threads_mutex_);
        done = threads_done_.wait_for(lock, STOP_BOUND, [this] { return busy_threads_ == 0; });
    }
    if (!done) {
        log::warning("Stopping while an upload or update check is still waiting for the service");
        if (hooks_.on_stop_overrun)
            hooks_.on_stop_overrun();
    }
    // Needed even when the count has reached 0: a thread lowers it shortly before it really ends,
    // and destroying a joinable std::thread terminates the process.
    for (auto* t : {&scheduler_thread_, &update_thread_}) {
        if (t->joinable())
            t->join();
    }
}

std::thread UploadScheduler::start_thread(std::function<void()> body) {
    {
        // Counted before the thread exists; if the body did this itself, the destructor could read
        // 0 while a new thread had not yet begun.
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
    // stop() changes running_ without holding this mutex. Taking it here keeps the notification
    // from falling between the loop's test of running_ and its sleep, where it would be lost.
    std::lock_guard lock(wake_mutex_);
    wake_.notify_all();
}

// The name "upload" is also the key by which orphan recovery makes the job due, so the two must
// match. The update check is registered whether or not the upload schedule is on.
void UploadScheduler::register_jobs() {
    if (schedule_enabled_) {
        scheduler_.add_job("upload", std::chrono::minutes(interval_minutes_),
                           [this] { scheduled_upload(); });
    }
    scheduler_.add_job("update-check", std::chrono::hours(24), [this] { run_update_check(); });
}

// change_last separates "leave the last time alone" from "clear it", which an empty `last` could
// not do by itself. The next time is overwritten on every call.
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
    if (!hooks_.on_timing_changed)
        return;
    try {
        // get_timing_info has released times_mutex_ by the time the hook runs, so the hook may ask
        // for the times again without deadlock.
        hooks_.on_timing_changed(get_timing_info());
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

SchedulerStatus UploadScheduler::get_status() {
    SchedulerStatus status;
    status.running = running_;
    status.interval_minutes = interval_minutes_;
    for (const auto& dir : upload_directories_)
        status.directories.push_back(path_utf8(dir));
    // Copied under the lock so that the folder scan below runs without it. The call can still wait
    // here while orphan recovery holds the lock.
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
    // Set ahead of the steps below: recovery brings the upload job forward only while running_ is
    // true, and scheduler_loop would return at once if it were false.
    running_ = true;
    // An earlier stop() leaves the event set, which would cancel the first timed cycle.
    stop_event_.clear();
    if (hooks_.update_client) {
        bool due = false;
        try {
            due = hooks_.update_client->should_check_update();
        } catch (const std::exception& e) {
            log::debug("Update check test failed: {}", e.what());
        }
        // Runs on its own thread so that start() does not wait for the service. If the test above
        // threw, due stays false and the 24-hour job is left to do the check.
        if (due)
            update_thread_ = start_thread([this] { run_update_check(); });
    }
    // Must come before recovery, which can only make the upload job due once it is registered.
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
            // The cast drops fractions, so the added second makes the loop wake after the due
            // time, not just before it. Due in 12.4 s gives 12 + 1 = 13 s; due in 90 s is cut to
            // 60 s; overdue by 5 s gives -4, raised to 1 s.
            const auto left =
                std::chrono::duration_cast<std::chrono::seconds>(*due - clock_->now()) + 1s;
            wait = std::clamp<std::chrono::seconds>(left, 1s, 60s);
        }
        // The condition is tested before sleeping, so a stop that arrived while jobs were running
        // ends the loop without a wait.
        wake_.wait_for(lock, wait, [this] { return !running_; });
    }
}

// Does not wait for a running cycle; that is left to the destructor, which calls this again, and
// exchange keeps the log line to one per run. running_ has to be false before the wake-up, or the
// loop would go back to sleep.
void UploadScheduler::stop() {
    const bool was_running = running_.exchange(false);
    // Reaches timed cycles only, since scheduled_upload passes this event; a manual cycle listens
    // to the cancel_event of its caller.
    stop_event_.set();
    scheduler_.clear();
    wake_scheduler();
    if (was_running)
        log::info("File scheduler stopped");
}

void UploadScheduler::reset_schedule_timer() {
    try {
        // Clearing drops the update check as well as the upload, which is why register_jobs puts
        // both back.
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
    // Changed even when the scheduler is not running, because register_jobs reads it at the next
    // start. If saving fails, the switch still holds for this process.
    schedule_enabled_ = enabled;
    try {
        config_->set(key::schedule_enabled, enabled ? "True" : "False");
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

// The last time is when the cycle began and the next time counts from its end: begun at 10:00,
// finished at 10:05, with a 30-minute interval, this shows 10:00 and 10:35. If the cycle throws,
// the last time has already moved but the next one stays.
void UploadScheduler::scheduled_upload() {
    try {
        {
            // Written directly because set_times would overwrite the next time too.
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

// An exception becomes {0, 1}, so a caller sees one failure and not an empty run. Any cycle that
// returns moves the last time, even one that delivered nothing; run_manual_cycle is stricter.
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

ManualCycle UploadScheduler::run_manual_cycle(const ProgressCallback& callback,
                                              std::optional<int> timeout_override,
                                              const CancelEvent* cancel_event) {
    ManualCycle report;
    bool gate_passed = true;
    try {
        std::tie(report.delivered, report.failed) =
            run_upload_cycle(true, callback, timeout_override, cancel_event, &gate_passed);
    } catch (const fs::filesystem_error& e) {
        log::error("Error in manual upload: {}", e.what());
        report.kind = ManualCycle::Kind::CouldNotRun;
        report.folder = path_utf8(e.path1());
        report.error = e.code().message();
        return report;
    } catch (const std::exception& e) {
        log::error("Error in manual upload: {}", e.what());
        report.kind = ManualCycle::Kind::CouldNotRun;
        report.error = e.what();
        return report;
    }
    // Leaves before set_times, so a blocked cycle changes neither time.
    if (!gate_passed) {
        report.kind = ManualCycle::Kind::Blocked;
        return report;
    }
    const auto now = clock_->now();
    // With 0 delivered and 2 failed, the next time moves but the last one stays.
    set_times(now, now + std::chrono::minutes(interval_minutes_), report.delivered > 0);
    return report;
}

void UploadScheduler::recover_orphaned_temp_files() {
    try {
        // Lock order is cycle_lock_, then in_flight_mutex_; taking them the other way round
        // elsewhere could deadlock. The inner lock covers only the copy.
        std::lock_guard lock(cycle_lock_);
        // The first call alone gets at_start, even if it fails further down. Later calls still
        // return orphans but neither fill ready_now_ nor hurry the timer.
        const bool at_start = !recovered_once_.exchange(true);
        std::set<fs::path> in_flight;
        {
            std::lock_guard in_flight_lock(in_flight_mutex_);
            in_flight.insert(in_flight_.begin(), in_flight_.end());
        }
        const auto returned = failed_queue_.recover_orphans(in_flight, at_start);
        if (at_start && !returned.empty()) {
            // They were old enough when they were staged: the first cycle takes them without
            // the age wait, and comes now rather than an interval later.
            for (const auto& file : returned) {
                std::error_code item_ec;
                // The error_code overload reports a path problem without throwing, so one bad file
                // does not end the loop.
                ready_now_.insert(fs::weakly_canonical(file, item_ec));
            }
            if (running_ && scheduler_.make_due_now("upload"))
                wake_scheduler();
        }
    } catch (const std::exception& e) {
        log::error("Error during orphaned temp file recovery: {}", e.what());
    }
}

int UploadScheduler::retry_failed_uploads() {
    try {
        const int count = failed_queue_.retry_all();
        if (hooks_.refresh_menu) {
            // A menu failure is swallowed here so that it cannot turn the count of files already
            // sent back into 0.
            try {
                hooks_.refresh_menu();
            } catch (...) {
            }
        }
        return count;
    } catch (const std::exception& e) {
        log::error("Critical error in retry_failed_uploads: {}", e.what());
        return 0;
    }
}

// Each early return ends the announcement at a different stage: no update, not available, no need
// to tell the user, or window not opened. The check itself is recorded as soon as the client
// answers, also when it found nothing, but not when it throws.
void UploadScheduler::run_update_check() {
    if (!hooks_.update_client) {
        log::debug("Update client not available, skipping check");
        return;
    }
    try {
        log::info("Performing scheduled update check");
        std::optional<PendingUpdate> info = hooks_.update_client->check_for_updates();
        hooks_.update_client->record_update_check();
        if (!info) {
            log::info("No updates available");
            return;
        }
        const UpdateEvaluation evaluation = hooks_.update_client->evaluate_update(info);
        if (!evaluation.available)
            return;
        // Stored before the menu refresh and the window, so both run with the update already in
        // place. This happens even if the user is not to be notified.
        if (hooks_.store_pending_update)
            hooks_.store_pending_update(*info);
        if (hooks_.refresh_menu)
            hooks_.refresh_menu();
        if (!hooks_.update_client->should_notify_update(*info))
            return;
        if (hooks_.show_update_dialog) {
            // An exception from the window counts as not shown, so the update stays unrecorded and
            // can be announced later. Without a window hook the code goes straight on to the
            // notification.
            bool shown = false;
            try {
                shown = hooks_.show_update_dialog();
            } catch (const std::exception& e) {
                log::error("Failed to show update dialog: {}", e.what());
            }
            if (!shown) {
                log::info("Update {} not announced yet: its window cannot open now", info->version);
                return;
            }
        }
        // Recorded before the notification is sent, so a notifier that fails does not undo the
        // record.
        hooks_.update_client->record_update_notification(*info);
        if (hooks_.notifier != nullptr) {
            try {
                const auto texts = open_texts(*config_);
                const std::string title =
                    evaluation.mandatory
                        ? texts->translate("critical_update_required", "Update Available")
                        : texts->translate("update_available_notification", "Update Available");
                hooks_.notifier->show_notification(
                    title,
                    fill_placeholders(
                        texts->translate("update_version_reason", "Version {0} - {1}"),
                        {evaluation.latest_version.value_or(info->version), evaluation.reason}));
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
