#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "common/one_shot_timer.h"

namespace quibex {

// Timers in virtual time: nothing fires until the test advances the clock, and then every due
// timer runs on the test's thread in order of its deadline (a timer started by a callback
// fires within the same advance when it falls due).
class FakeTimerService final : public TimerService {
  public:
    std::shared_ptr<TimerHandle> start(std::chrono::milliseconds delay,
                                       std::function<void()> callback) override;
    void advance(std::chrono::milliseconds by);
    // Timers neither fired nor cancelled.
    int pending() const;
    // The delay of the pending timer that fires first; zero when none is pending.
    std::chrono::milliseconds next_delay() const;

  private:
    struct Entry;
    mutable std::mutex mutex_;
    std::chrono::milliseconds now_{0};
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace quibex
