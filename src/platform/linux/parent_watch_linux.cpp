#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/parent_watch.h"

namespace quibex::platform {

// Not PR_SET_PDEATHSIG: it fires when the thread that started the child ends, and the tray
// starts its windows from short-lived threads as well.
void end_with_parent() {
    const pid_t parent = ::getppid();
    std::thread([parent] {
        // Adopted by init already: the tray died before this window got here.
        while (parent != 1 && ::getppid() == parent)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The same request the tray sends when it closes its windows itself.
        ::kill(::getpid(), SIGTERM);
    }).detach();
}

}  // namespace quibex::platform
