#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/signal_watcher.h"

namespace quibex::platform {

namespace {

int g_pipe_write = -1;
std::mutex g_callback_mutex;
std::function<void(int)> g_callback;

// Only async-signal-safe calls here: the handler hands the number to the scheduler thread.
extern "C" void forward_signal(int signal_number) {
    const int saved_errno = errno;
    const auto byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe_write, &byte, 1);
    errno = saved_errno;
}

void scheduler_loop(int read_fd) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = ::read(read_fd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        std::function<void(int)> callback;
        {
            std::lock_guard lock(g_callback_mutex);
            callback = g_callback;
        }
        if (callback)
            callback(byte);
    }
}

}  // namespace

void watch_termination_signals(std::function<void(int)> on_signal) {
    {
        std::lock_guard lock(g_callback_mutex);
        g_callback = std::move(on_signal);
    }
    static std::once_flag started;
    std::call_once(started, [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        g_pipe_write = fds[1];
        // A blocked writer would hang the handler; a full pipe only drops repeated signals.
        ::fcntl(g_pipe_write, F_SETFL, O_NONBLOCK);
        std::thread(scheduler_loop, fds[0]).detach();
        struct sigaction action {};
        action.sa_handler = forward_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
        // A closed terminal or a logout on many desktops: without a handler the process would
        // end at once and leave its windows behind.
        ::sigaction(SIGHUP, &action, nullptr);
    });
}

}  // namespace quibex::platform
