#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/open_folder.h"

extern char** environ;

namespace quibex::platform {

void open_folder(const std::filesystem::path& folder) {
    std::string program = "xdg-open";
    std::string target = folder.string();
    char* argv[] = {program.data(), target.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0)
        throw std::runtime_error("cannot start xdg-open: " + std::string(std::strerror(error)));
    // xdg-open may wait for the file manager; it is reaped whenever it ends.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
}

}  // namespace quibex::platform
