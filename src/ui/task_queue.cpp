/*
 * Collects tasks under a mutex and runs them in batches on the thread that calls run_all().
 */
#include "ui/task_queue.h"

#include "logging/log.h"

namespace quibex {

bool TaskQueue::push(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    return tasks_.size() == 1;
}

void TaskQueue::run_all() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // The swap empties the queue under the lock, and the tasks run after its release, so a
        // task may call push() without a deadlock.
        batch.swap(tasks_);
    }
    for (auto& task : batch) {
        try {
            if (task)
                task();
        } catch (const std::exception& e) {
            log::error("Tray task failed: {}", e.what());
        } catch (...) {
            log::error("Tray task failed: {}", "unknown error");
        }
    }
}

bool TaskQueue::empty() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty();
}

}  // namespace quibex
