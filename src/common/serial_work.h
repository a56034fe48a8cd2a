#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace quibex {

// Tasks run one after another, in the order they were posted, on a thread that is not the
// poster's: notices go through here so that a desktop service that does not answer holds up
// the next notice, never the tray's menu; a batch's backup runs beside the next batch's
// upload. The thread lives only while there is work. A task that throws is reported to
// `on_error` and the next one runs.
class SerialWork {
  public:
    explicit SerialWork(std::function<void(const std::string&)> on_error = {})
        : on_error_(std::move(on_error)) {}
    SerialWork(const SerialWork&) = delete;
    SerialWork& operator=(const SerialWork&) = delete;

    void post(std::function<void()> task);
    // Waits until every posted task has run; false when the time ran out.
    bool wait(std::chrono::milliseconds timeout);

  private:
    void drain();

    std::function<void(const std::string&)> on_error_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool draining_ = false;
};

}  // namespace quibex
