#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process_control.h"

namespace quibex {

// A child that a test ends when it likes. It ends on a termination request unless told to
// ignore it (as a hung window would), and always on kill.
class FakeChildProcess final : public ChildProcess {
  public:
    explicit FakeChildProcess(long pid) : pid_(pid) {}

    long pid() const override { return pid_; }
    bool has_exited() override;
    std::optional<int> exit_code() override;
    void request_termination() override;
    void kill() override;
    void bring_to_front() override;
    bool wait_for(std::chrono::milliseconds timeout) override;

    void exit(int code = 0);
    bool ignore_termination = false;
    int termination_requests() const;
    bool killed() const;
    int front_requests() const;

  private:
    long pid_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<int> code_;
    int termination_requests_ = 0;
    bool killed_ = false;
    int front_requests_ = 0;
};

struct FakeStart {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::shared_ptr<FakeChildProcess> child;
};

// Records every start; each started child stays running until the test ends it.
class FakeProcessControl final : public ProcessControl {
  public:
    std::unique_ptr<ChildProcess> start(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments) override;

    std::vector<FakeStart> starts() const;
    std::shared_ptr<FakeChildProcess> last_child() const;
    // The next start throws ProcessStartError.
    bool fail_next = false;
    // How long a start takes, as a real one does: widens the gap between a check and a start.
    std::chrono::milliseconds start_time{0};

  private:
    mutable std::mutex mutex_;
    std::vector<FakeStart> starts_;
};

}  // namespace quibex
