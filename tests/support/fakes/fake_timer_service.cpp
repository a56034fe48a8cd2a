/*
 * Keeps virtual time for tests: start() files an entry under an absolute deadline, and advance()
 * picks the due entries one by one, moves the clock to each deadline and runs the callback. One
 * mutex guards the clock and the list and is released around each callback. Entries stay in the
 * list after they fire or are cancelled, so each scan skips them by their flags.
 */
#include "fakes/fake_timer_service.h"

#include <algorithm>
#include <atomic>

namespace quibex {

struct FakeTimerService::Entry final : TimerHandle {
    std::chrono::milliseconds deadline{0};
    std::function<void()> callback;
    // Atomic because cancel() sets it without the service's mutex, which guards fired.
    std::atomic<bool> cancelled{false};
    bool fired = false;
    void cancel() override { cancelled = true; }
};

std::shared_ptr<TimerHandle> FakeTimerService::start(std::chrono::milliseconds delay,
                                                     std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    auto entry = std::make_shared<Entry>();
    entry->deadline = now_ + delay;
    entry->callback = std::move(callback);
    entries_.push_back(entry);
    return entry;
}

void FakeTimerService::advance(std::chrono::milliseconds by) {
    std::unique_lock lock(mutex_);
    const auto target = now_ + by;
    for (;;) {
        std::shared_ptr<Entry> next;
        // On equal deadlines the strict comparison keeps the timer that was started first.
        for (const auto& e : entries_)
            if (!e->fired && !e->cancelled && e->deadline <= target &&
                (!next || e->deadline < next->deadline))
                next = e;
        if (!next)
            break;
        // The callback sees the clock at its own deadline: in advance(100ms), a 30 ms timer that
        // starts a 50 ms one makes that fire at 80.
        now_ = next->deadline;
        next->fired = true;
        // A callback may call start(), which locks this same non-recursive mutex.
        lock.unlock();
        next->callback();
        lock.lock();
    }
    now_ = target;
}

int FakeTimerService::pending() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
        return !e->fired && !e->cancelled;
    }));
}

std::chrono::milliseconds FakeTimerService::next_delay() const {
    std::lock_guard lock(mutex_);
    std::chrono::milliseconds best{0};
    bool any = false;
    for (const auto& e : entries_)
        if (!e->fired && !e->cancelled && (!any || e->deadline - now_ < best)) {
            best = e->deadline - now_;
            any = true;
        }
    return best;
}

}  // namespace quibex
