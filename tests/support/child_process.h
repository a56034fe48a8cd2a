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
};

// Runs a command, waits for it, and returns its exit status and standard output + error.
struct CommandResult {
    int exit_code = -1;
    std::string output;
};
CommandResult run_command(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extra_env = {});

}  // namespace quibex::test
