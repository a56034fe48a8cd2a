#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quibex {

// Threads that never keep the process alive but that their owner can wait for: the upload
// started from the menu, the window monitors, the update check. A task that throws is logged.
class BackgroundWork {
  public:
    BackgroundWork() = default;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    void start(std::function<void()> work);
    // Waits until every task has ended; false when the time ran out.
    bool wait(std::chrono::milliseconds timeout);

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    int count_ = 0;
};

}  // namespace quibex
