#include <signal.h>
#include <unistd.h>

#include <system_error>

#include "platform/process_info.h"

namespace quibex::platform {

std::filesystem::path executable_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

long current_process_id() {
    return static_cast<long>(::getpid());
}

bool is_process_alive(long pid) {
    if (pid <= 0)
        return false;
    // EPERM means the process exists but belongs to someone else: it still runs.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace quibex::platform
