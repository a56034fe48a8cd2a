#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace quibex {

// Work handed to one thread by any other: a toolkit whose objects belong to the thread that
// made them (a tray's window) carries out every update there. The consumer is woken once per
// batch: push() says when the queue was empty, and only then must the caller wake it.
class TaskQueue {
  public:
    // Adds `task`; true when the queue was empty, i.e. no wake-up is on its way yet.
    bool push(std::function<void()> task);
    // Runs everything queued so far, in order, on the calling thread. A task that throws is
    // logged ("Tray task failed: <error>") and the rest still run. Tasks queued while these
    // run wait for the next call (and their push() returned true, so a wake-up follows).
    void run_all();
    bool empty() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace quibex
