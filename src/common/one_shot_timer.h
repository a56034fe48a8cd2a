#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace quibex {

// A pending one-shot timer. Cancelling is idempotent and never waits for a callback that has
// already begun.
class TimerHandle {
  public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
};

// Starts one-shot timers. Injected so that tests run reminders in virtual time.
class TimerService {
  public:
    virtual ~TimerService() = default;
    virtual std::shared_ptr<TimerHandle> start(std::chrono::milliseconds delay,
                                               std::function<void()> callback) = 0;
};

// Each timer waits on a detached thread of its own (woken at once by cancel), so a pending timer
// never keeps the process alive and never delays its end.
std::shared_ptr<TimerService> thread_timer_service();

}  // namespace quibex
