/*
 * Runs each task on its own detached thread and counts the unfinished ones, so that wait() can
 * block until the count is zero. The threads use the mutex and the count after their task ends, so
 * the object must outlive them.
 */
#include "app/background_work.h"

#include <thread>

#include "logging/log.h"

namespace quibex {

void BackgroundWork::start(std::function<void()> work) {
    {
        // Counted before the thread exists, so a wait() right after start() cannot miss the task.
        std::lock_guard lock(mutex_);
        ++count_;
    }
    std::thread([this, work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& e) {
            log::error("Background task failed: {}", e.what());
        }
        // The lock is held through the notify, so a waiter cannot return while this thread is
        // still using done_.
        std::lock_guard lock(mutex_);
        --count_;
        done_.notify_all();
    }).detach();
}

bool BackgroundWork::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, timeout, [this] { return count_ == 0; });
}

}  // namespace quibex
