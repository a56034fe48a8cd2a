#pragma once

#include <string>
#include <vector>

namespace quibex::test {

// A child process started with an argument vector, killed and reaped on destruction.
class ChildProcess {
  public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    long pid() const { return pid_; }
    // Kills the child and waits for it; afterwards pid() names no running process.
    void kill_and_wait();

  private:
    long pid_ = -1;
    // Once ended, the id may name another process: it is never signalled again.
    bool ended_ = false;
#ifdef _WIN32
    // Held until the child is ended, so that its id cannot pass to another process before.
    void* handle_ = nullptr;
#endif
};

// Runs a command, waits for it, and returns its exit status and standard output + error.
struct CommandResult {
    int exit_code = -1;
    std::string output;
};
CommandResult run_command(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extra_env = {});

// Commands for tests that need some other process: one that runs for `seconds` unless it is
// killed, and one that ends at once. Linux has "sleep" and "true"; Windows has neither, so
// there they run the small helper program built beside the tests.
std::vector<std::string> sleep_command(int seconds);
std::vector<std::string> exit_command();

}  // namespace quibex::test
