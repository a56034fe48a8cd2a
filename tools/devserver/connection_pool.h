#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quibex::devserver {

// Runs each connection on a worker thread and starts a new worker whenever none is idle.
// A fixed pool would let a few scripted stalls (or clients that hang up without closing)
// starve every later request; tests rely on the server answering while another request stalls.
class ConnectionPool : public httplib::TaskQueue {
  public:
    ConnectionPool() = default;
    ~ConnectionPool() override;
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    void enqueue(std::function<void()> job) override;
    // Lets queued jobs finish, then joins every worker.
    void shutdown() override;

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace quibex::devserver
