/*
 * Keeps one process-wide list of hooks behind a mutex until they are run.
 */
#include "common/exit_hooks.h"

#include <mutex>
#include <vector>

namespace quibex {

namespace {

std::mutex g_hooks_mutex;
std::vector<std::function<void()>> g_hooks;

}  // namespace

void add_exit_hook(std::function<void()> hook) {
    std::lock_guard lock(g_hooks_mutex);
    g_hooks.push_back(std::move(hook));
}

void run_exit_hooks() {
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(g_hooks_mutex);
        // The swap empties the shared list, so a second call repeats nothing. The hooks then run
        // without the lock, and one that calls add_exit_hook does not deadlock.
        hooks.swap(g_hooks);
    }
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
        }
    }
}

}  // namespace quibex
