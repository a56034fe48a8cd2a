#pragma once

#include <functional>

namespace quibex::platform {

// Turns the interrupt and termination requests (SIGINT, SIGTERM and SIGHUP; Ctrl-C, Ctrl-Break and
// a closed console on Windows) into a call of `on_signal` with the signal number on an ordinary
// thread of its own, never inside a signal handler, so the callback may do network requests
// and take locks. One scheduler per process: a second call replaces the callback.
void watch_termination_signals(std::function<void(int)> on_signal);

}  // namespace quibex::platform
