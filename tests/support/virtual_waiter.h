#pragma once

#include <chrono>
#include <functional>
#include <mutex>

#include "auth/sign_in_flow.h"

namespace quibex::test {

// A clock that moves only when waited on: every wait returns at once, the time having advanced
// by the wait's length. on_wait sees the time since the start after each wait.
class VirtualWaiter final : public Waiter {
  public:
    std::chrono::steady_clock::time_point now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    bool wait_for(std::chrono::milliseconds duration) override {
        std::chrono::milliseconds elapsed;
        {
            std::lock_guard lock(mutex_);
            now_ += duration;
            elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now_ - origin_);
        }
        if (on_wait)
            on_wait(elapsed);
        return true;
    }
    std::chrono::milliseconds elapsed() const {
        std::lock_guard lock(mutex_);
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - origin_);
    }
    std::function<void(std::chrono::milliseconds)> on_wait;

  private:
    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point origin_{};
    std::chrono::steady_clock::time_point now_{};
};

}  // namespace quibex::test
