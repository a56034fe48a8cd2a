/*
 * Stands in for process control without starting any process. FakeProcessControl::start records
 * each call with a FakeChildProcess and gives the caller a SharedChild that forwards to the same
 * object, so the test can end the child or inspect it while the code under test holds its handle.
 * A child counts as running until code_ is set; the first code stays, and changed_ wakes those in
 * wait_for.
 */
#include "fakes/fake_process_control.h"

#include <thread>

namespace quibex {

namespace {

// The handle given to the caller shares the child with the test's record.
class SharedChild final : public ChildProcess {
  public:
    explicit SharedChild(std::shared_ptr<FakeChildProcess> child) : child_(std::move(child)) {}
    long pid() const override { return child_->pid(); }
    bool has_exited() override { return child_->has_exited(); }
    std::optional<int> exit_code() override { return child_->exit_code(); }
    void request_termination() override { child_->request_termination(); }
    void kill() override { child_->kill(); }
    void bring_to_front() override { child_->bring_to_front(); }
    bool wait_for(std::chrono::milliseconds timeout) override { return child_->wait_for(timeout); }

  private:
    // Shared ownership keeps the record usable after the caller drops its handle, which does not
    // end the child.
    std::shared_ptr<FakeChildProcess> child_;
};

}  // namespace

bool FakeChildProcess::has_exited() {
    std::lock_guard lock(mutex_);
    return code_.has_value();
}

std::optional<int> FakeChildProcess::exit_code() {
    std::lock_guard lock(mutex_);
    return code_;
}

void FakeChildProcess::request_termination() {
    std::lock_guard lock(mutex_);
    // Counted even when the request is ignored or the child has already ended.
    ++termination_requests_;
    if (!ignore_termination && !code_) {
        // 143, the status of a process ended by SIGTERM.
        code_ = 128 + 15;
        changed_.notify_all();
    }
}

void FakeChildProcess::kill() {
    std::lock_guard lock(mutex_);
    // Records that kill was called, even on a child that had already ended and keeps its earlier
    // code.
    killed_ = true;
    if (!code_) {
        code_ = 128 + 9;
        changed_.notify_all();
    }
}

void FakeChildProcess::bring_to_front() {
    std::lock_guard lock(mutex_);
    ++front_requests_;
}

int FakeChildProcess::front_requests() const {
    std::lock_guard lock(mutex_);
    return front_requests_;
}

bool FakeChildProcess::wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate returns at once for a child that has already ended and ignores spurious
    // wake-ups; the result is false if the time runs out first.
    return changed_.wait_for(lock, timeout, [this] { return code_.has_value(); });
}

void FakeChildProcess::exit(int code) {
    std::lock_guard lock(mutex_);
    if (!code_) {
        code_ = code;
        changed_.notify_all();
    }
}

int FakeChildProcess::termination_requests() const {
    std::lock_guard lock(mutex_);
    return termination_requests_;
}

bool FakeChildProcess::killed() const {
    std::lock_guard lock(mutex_);
    return killed_;
}

std::unique_ptr<ChildProcess> FakeProcessControl::start(const std::filesystem::path& program,
                                                        const std::vector<std::string>& arguments) {
    // Sleeps before taking the lock, so starts() and last_child() stay usable during a slow start.
    if (start_time.count() > 0)
        std::this_thread::sleep_for(start_time);
    std::lock_guard lock(mutex_);
    // Fails a single start and resets itself. The throw comes before the recording, so a failed
    // start does not appear in starts().
    if (fail_next) {
        fail_next = false;
        throw ProcessStartError("fake start failure");
    }
    // Ids follow the number of recorded starts: the first child gets 1000, the second 1001.
    auto child = std::make_shared<FakeChildProcess>(static_cast<long>(1000 + starts_.size()));
    starts_.push_back({program, arguments, child});
    return std::make_unique<SharedChild>(child);
}

std::vector<FakeStart> FakeProcessControl::starts() const {
    std::lock_guard lock(mutex_);
    // The list is a copy, but its entries point to the live children.
    return starts_;
}

std::shared_ptr<FakeChildProcess> FakeProcessControl::last_child() const {
    std::lock_guard lock(mutex_);
    return starts_.empty() ? nullptr : starts_.back().child;
}

}  // namespace quibex
