#pragma once

#include <chrono>
#include <memory>

namespace quibex {

// Source of the current time. Injected wherever behaviour depends on time so tests never wait.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemClock final : public Clock {
  public:
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::now();
    }
};

// The process-wide real clock.
std::shared_ptr<Clock> system_clock();

}  // namespace quibex
