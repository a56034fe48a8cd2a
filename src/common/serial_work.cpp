/*
 * Queues tasks and drains them on a detached thread, started by the post that finds none running.
 * One mutex guards both the queue and draining_, which together decide when a thread starts and
 * when it ends.
 */
#include "common/serial_work.h"

#include <thread>

namespace quibex {

void SerialWork::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (draining_)
        return;
    draining_ = true;
    // The thread holds a bare this, so the object must outlive the draining.
    std::thread([this] { drain(); }).detach();
}

void SerialWork::drain() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                // Cleared under the same lock that saw the empty queue; otherwise a task posted in
                // between would start no thread and stay queued.
                draining_ = false;
                idle_.notify_all();
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        try {
            task();
        } catch (const std::exception& e) {
            if (on_error_)
                on_error_(e.what());
        }
    }
}

bool SerialWork::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return !draining_; });
}

}  // namespace quibex
