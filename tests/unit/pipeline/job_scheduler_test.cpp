/*
 * Drives a scheduler with a clock that is moved by hand, so periods of a minute and a day pass
 * without waiting. The test and the scheduler share one clock object, and the upload job moves it
 * from inside its own run, which is how a run gets a length.
 */
#include <gtest/gtest.h>

#include "pipeline/job_scheduler.h"

namespace quibex {
namespace {

using namespace std::chrono_literals;

class ManualClock final : public Clock {
  public:
    std::chrono::system_clock::time_point now() const override { return t; }
    std::chrono::system_clock::time_point t{std::chrono::system_clock::now()};
};

TEST(JobScheduler, JobsFallDuePeriodAfterTheirLastRunEnded) {
    auto clock = std::make_shared<ManualClock>();
    JobScheduler scheduler(clock);
    int uploads = 0;
    int checks = 0;
    scheduler.add_job("upload", 60s, [&] {
        ++uploads;
        clock->t += 30s;  // a long cycle
    });
    scheduler.add_job("update-check", 24h, [&] { ++checks; });

    EXPECT_EQ(scheduler.run_pending(), 0);
    clock->t += 59s;
    EXPECT_EQ(scheduler.run_pending(), 0);
    clock->t += 1s;
    EXPECT_EQ(scheduler.run_pending(), 1);
    clock->t += 59s;  // 89 s after the run started, 59 s after it ended
    EXPECT_EQ(scheduler.run_pending(), 0);
    clock->t += 1s;
    EXPECT_EQ(scheduler.run_pending(), 1);
    EXPECT_EQ(uploads, 2);

    // The upload job is due again by now too, so the daily job is checked by its own counter and
    // not by the returned number.
    clock->t += 24h;
    scheduler.run_pending();
    EXPECT_EQ(checks, 1);
    scheduler.clear();
    clock->t += 48h;
    EXPECT_EQ(scheduler.run_pending(), 0);
    EXPECT_FALSE(scheduler.next_due().has_value());
}

}  // namespace
}  // namespace quibex
