#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/front_requests.h"

namespace quibex::platform {

namespace {

int g_front_pipe_write = -1;

extern "C" void forward_front_request(int) {
    const int saved_errno = errno;
    const unsigned char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_front_pipe_write, &byte, 1);
    errno = saved_errno;
}

}  // namespace

void watch_front_requests(std::function<void()> raise) {
    int fds[2];
    if (g_front_pipe_write >= 0 || ::pipe2(fds, O_CLOEXEC) != 0)
        return;
    g_front_pipe_write = fds[1];
    // A burst of clicks only needs one answer: a full pipe drops the rest.
    ::fcntl(g_front_pipe_write, F_SETFL, O_NONBLOCK);
    std::thread([read_fd = fds[0], raise = std::move(raise)] {
        for (;;) {
            unsigned char byte = 0;
            const ssize_t got = ::read(read_fd, &byte, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return;
            raise();
        }
    }).detach();
    struct sigaction action {};
    action.sa_handler = forward_front_request;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
}

}  // namespace quibex::platform
