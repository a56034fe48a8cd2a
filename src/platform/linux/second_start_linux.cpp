/*
 * Lets a later start of the program signal the one already running, over a local socket whose name
 * both sides build with `abstract_address`. The connection itself is the message: no data is sent,
 * and the listener's detached thread closes each peer and then runs the callback.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "logging/log.h"
#include "platform/second_start.h"

namespace quibex::platform {

namespace {

// An abstract socket: nothing on disk to be left behind by a killed owner, and the name is free
// again the moment the owner's descriptor closes.
socklen_t abstract_address(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = "VorselQuibex/" + std::to_string(::getuid()) + "/" + name;
    // Longer names are cut to the 107 bytes left after the leading zero, alike on both sides.
    const std::size_t length = std::min(text.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, text.data(), length);
    // Every counted byte belongs to an abstract name, so the length must stop at the text's end:
    // `VorselQuibex/1000/tray` has 22 bytes, giving 2 + 1 + 22 = 25.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

}  // namespace

void listen_for_second_start(const std::string& name, std::function<void()> on_second_start) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_un address{};
    const socklen_t length = abstract_address(name, address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) {
        log::warning("Second-start listener unavailable: {}", std::strerror(errno));
        ::close(fd);
        return;
    }
    std::thread([fd, on_second_start = std::move(on_second_start)] {
        for (;;) {
            const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            ::close(peer);
            // Runs on the listening thread, so the next connection is accepted only after it
            // returns.
            on_second_start();
        }
    }).detach();
}

bool tell_running_instance(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    const socklen_t length = abstract_address(name, address);
    // Succeeds once the connection is queued, perhaps before the callback has run.
    const bool told = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    return told;
}

}  // namespace quibex::platform
