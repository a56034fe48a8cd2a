#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace quibex {

// Tasks run one after another, in the order they were posted, on a thread that is not the
// poster's: notices go through here so that a desktop service that does not answer holds up
// the next notice, never the tray's menu. The thread lives only while there is work.
class SerialWork {
  public:
    SerialWork() = default;
    SerialWork(const SerialWork&) = delete;
    SerialWork& operator=(const SerialWork&) = delete;

    void post(std::function<void()> task);
    // Waits until every posted task has run; false when the time ran out.
    bool wait(std::chrono::milliseconds timeout);

  private:
    void drain();

    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool draining_ = false;
};

}  // namespace quibex
