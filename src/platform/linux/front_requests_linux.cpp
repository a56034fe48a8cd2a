/*
 * Starts forwarding SIGUSR1 once per process; after that, a later call returns and its callback is
 * never used.
 */
#include <signal.h>

#include <mutex>

#include "platform/front_requests.h"
#include "platform/linux/signal_pipe.h"

namespace quibex::platform {

void watch_front_requests(std::function<void()> raise) {
    static std::once_flag started;
    std::call_once(started, [&raise] {
        forward_signals_to_thread({SIGUSR1}, [raise = std::move(raise)](int) { raise(); });
    });
}

}  // namespace quibex::platform
