/*
 * Runs queued jobs on threads that are started on demand and then reused. One mutex guards the
 * queue, the idle count and the thread list.
 */
#include "connection_pool.h"

namespace quibex::devserver {

ConnectionPool::~ConnectionPool() {
    shutdown();
}

void ConnectionPool::enqueue(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // Each idle worker takes one job; only more jobs than idle workers need a new thread.
    if (jobs_.size() > idle_) {
        workers_.emplace_back([this] { work(); });
    } else {
        wake_.notify_one();
    }
}

void ConnectionPool::shutdown() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // The threads are taken out under the lock but joined without it, because each worker
        // needs the mutex to finish.
        workers.swap(workers_);
    }
    wake_.notify_all();
    for (auto& worker : workers)
        worker.join();
}

void ConnectionPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        // Tests the queue, not stopping_, so jobs still queued at shutdown are run first.
        if (jobs_.empty())
            return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace quibex::devserver
