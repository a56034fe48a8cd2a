/*
 * Moves signal handling out of the handler: it writes the signal's number as one byte, and a
 * detached thread reads it and runs the callback, where ordinary code is allowed.
 */
#include "platform/linux/signal_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace quibex::platform {

namespace {

// The write end for each signal, indexed by its number; a handler gets no argument to carry it.
std::atomic<int> g_pipe_for[NSIG];

extern "C" void forward_signal(int signal_number) {
    // The write may change errno under the code that was interrupted.
    const int saved_errno = errno;
    const auto byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe_for[signal_number].load(), &byte, 1);
    errno = saved_errno;
}

}  // namespace

bool forward_signals_to_thread(std::initializer_list<int> signals,
                               std::function<void(int)> on_signal) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // A blocked writer would hang the handler; a full pipe only drops repeated signals.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    std::thread([read_fd = fds[0], on_signal = std::move(on_signal)] {
        for (;;) {
            unsigned char byte = 0;
            const ssize_t got = ::read(read_fd, &byte, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return;
            on_signal(byte);
        }
    }).detach();
    for (const int signal_number : signals) {
        // Set before the handler is installed; otherwise an early signal would write to descriptor
        // 0.
        g_pipe_for[signal_number] = fds[1];
        struct sigaction action {};
        action.sa_handler = forward_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal_number, &action, nullptr);
    }
    return true;
}

}  // namespace quibex::platform
