#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"

namespace quibex {

// A small periodic job list. A job with period P first becomes due P after it was added and,
// after each run, P after that run ended. Jobs run one after the other on the caller's thread.
class JobScheduler {
  public:
    explicit JobScheduler(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

    void add_job(std::string name, std::chrono::seconds period, std::function<void()> run);
    void clear();
    std::vector<std::string> job_names() const;
    // Makes the named job due at once (its period counts again from its next run); false
    // when there is no such job.
    bool make_due_now(const std::string& name);
    // Runs every due job; returns how many ran.
    int run_pending();
    // When the next job falls due, or nothing without jobs.
    std::optional<std::chrono::system_clock::time_point> next_due() const;

  private:
    struct Job {
        std::string name;
        std::chrono::seconds period;
        std::chrono::system_clock::time_point due;
        std::function<void()> run;
        std::uint64_t id;
    };
    std::shared_ptr<Clock> clock_;
    mutable std::mutex mutex_;
    std::vector<Job> jobs_;
    std::uint64_t next_id_ = 0;
};

}  // namespace quibex
