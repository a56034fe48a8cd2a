#pragma once

#include <atomic>

namespace quibex {

// A flag another thread may set at any time; readers test it at chosen points.
class CancelEvent {
  public:
    void set() { flag_ = true; }
    void clear() { flag_ = false; }
    bool is_set() const { return flag_; }

  private:
    std::atomic<bool> flag_{false};
};

}  // namespace quibex
