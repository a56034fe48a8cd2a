#pragma once

#include <functional>

namespace quibex {

// Work that must happen even when the process ends at once: std::_Exit runs no destructors and
// no atexit handlers, and the notification area keeps showing the icon of an ended process
// until the mouse passes over it. Whatever puts something on the desktop that outlives the
// process unless removed registers its removal here.
void add_exit_hook(std::function<void()> hook);

// Runs the hooks once each, the last added first; a hook that throws is skipped. Called from
// every path that ends the process without unwinding.
void run_exit_hooks();

}  // namespace quibex
