#include <signal.h>

#include <mutex>

#include "platform/linux/signal_pipe.h"
#include "platform/signal_watcher.h"

namespace quibex::platform {

namespace {

std::mutex g_callback_mutex;
std::function<void(int)> g_callback;

}  // namespace

void watch_termination_signals(std::function<void(int)> on_signal) {
    {
        std::lock_guard lock(g_callback_mutex);
        g_callback = std::move(on_signal);
    }
    static std::once_flag started;
    std::call_once(started, [] {
        // SIGHUP: a closed terminal or a logout on many desktops; without a handler the process
        // would end at once and leave its windows behind.
        forward_signals_to_thread({SIGINT, SIGTERM, SIGHUP}, [](int signal_number) {
            std::function<void(int)> callback;
            {
                std::lock_guard lock(g_callback_mutex);
                callback = g_callback;
            }
            if (callback)
                callback(signal_number);
        });
    });
}

}  // namespace quibex::platform
