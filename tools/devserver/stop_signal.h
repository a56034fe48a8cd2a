#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quibex::devserver {

// Set once when the server shuts down. Scripted delays and stalls wait on it, so that a stall
// longer than a test's patience never holds up SIGTERM.
class StopSignal {
  public:
    void request();
    bool requested() const;
    // Waits for `duration`; false when a stop cut the wait short.
    bool wait_for(std::chrono::milliseconds duration);

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool requested_ = false;
};

}  // namespace quibex::devserver
