/*
 * Runs each callback on a detached thread that first waits out the delay on a condition variable.
 * The thread and the caller's handle share ownership of one timer object, so either may let go
 * first. A cancel reaches the waiting thread through the flag and the wake-up.
 */
#include "common/one_shot_timer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quibex {

namespace {

class ThreadTimer final : public TimerHandle {
  public:
    void cancel() override {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex so that the waiter cannot miss it between testing the flag and
            // going to sleep.
            cancelled_ = true;
        }
        wake_.notify_all();
    }

    // True when the delay passed without a cancel.
    bool wait(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex_);
        // wait_for returns the predicate's value, so spurious wake-ups do not end the wait, and a
        // cancel made before it begins gives false at once.
        return !wake_.wait_for(lock, delay, [this] { return cancelled_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
};

class ThreadTimerService final : public TimerService {
  public:
    std::shared_ptr<TimerHandle> start(std::chrono::milliseconds delay,
                                       std::function<void()> callback) override {
        auto timer = std::make_shared<ThreadTimer>();
        std::thread([timer, delay, callback = std::move(callback)] {
            if (timer->wait(delay))
                callback();
        }).detach();
        return timer;
    }
};

}  // namespace

std::shared_ptr<TimerService> thread_timer_service() {
    static const auto service = std::make_shared<ThreadTimerService>();
    return service;
}

}  // namespace quibex
