/*
 * Keeps a list of periodic jobs and runs the due ones on whichever thread calls run_pending. A
 * mutex guards the list but is released during each run, so a job may itself add, clear or hasten
 * jobs. Times come from the injected clock.
 */
#include "pipeline/job_scheduler.h"

#include <algorithm>

namespace quibex {

void JobScheduler::add_job(std::string name, std::chrono::seconds period,
                           std::function<void()> run) {
    std::lock_guard lock(mutex_);
    // The first run comes one full period after adding, not at once.
    jobs_.push_back({std::move(name), period, clock_->now() + period, std::move(run), next_id_++});
}

void JobScheduler::clear() {
    std::lock_guard lock(mutex_);
    jobs_.clear();
}

bool JobScheduler::make_due_now(const std::string& name) {
    std::lock_guard lock(mutex_);
    bool found = false;
    for (auto& job : jobs_) {
        if (job.name == name) {
            // The minimum leaves an overdue job's earlier time alone.
            job.due = std::min(job.due, clock_->now());
            found = true;
        }
    }
    return found;
}

std::vector<std::string> JobScheduler::job_names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& job : jobs_)
        names.push_back(job.name);
    return names;
}

int JobScheduler::run_pending() {
    int ran = 0;
    // Pick one due job at a time and run it without the lock: a job may reset the list.
    while (true) {
        std::function<void()> run;
        std::uint64_t id = 0;
        {
            std::lock_guard lock(mutex_);
            const auto now = clock_->now();
            auto it = std::find_if(jobs_.begin(), jobs_.end(),
                                   [&](const Job& j) { return j.due <= now; });
            if (it == jobs_.end())
                return ran;
            // Copied, because clear() during the run would destroy the list's own function.
            run = it->run;
            id = it->id;
            // Not due again until this run has ended; pushed far out while it runs.
            it->due = std::chrono::system_clock::time_point::max();
        }
        run();
        ++ran;
        std::lock_guard lock(mutex_);
        // Searched again by id, since the iterator may be stale and names may repeat. The period
        // counts from the run's end: with 60 s, a run from 0 to 45 is next due at 105.
        auto it =
            std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.id == id; });
        if (it != jobs_.end())
            it->due = clock_->now() + it->period;
    }
}

std::optional<std::chrono::system_clock::time_point> JobScheduler::next_due() const {
    std::lock_guard lock(mutex_);
    std::optional<std::chrono::system_clock::time_point> best;
    for (const auto& job : jobs_) {
        if (!best || job.due < *best)
            best = job.due;
    }
    return best;
}

}  // namespace quibex
