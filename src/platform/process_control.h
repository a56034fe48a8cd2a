#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quibex {

// A child process this program started (the dialog windows run in children of the tray).
// Dropping the handle neither waits for the child nor ends it.
class ChildProcess {
  public:
    virtual ~ChildProcess() = default;
    virtual long pid() const = 0;
    // Does not block. Once true, exit_code() tells how the child ended.
    virtual bool has_exited() = 0;
    // The exit status once the child has ended (128 + signal number for a signal on Linux).
    virtual std::optional<int> exit_code() = 0;
    // Asks the child to end: SIGTERM on Linux, which the child may handle or ignore; on Windows
    // there is no polite request for a windowed child, so it ends at once.
    virtual void request_termination() = 0;
    // Ends the child at once. Neither call fails for a child that has already ended.
    virtual void kill() = 0;
    // Brings the child's windows to the front (a second "Sign In" while its window is open).
    // Linux asks the child with SIGUSR1, which a window child answers after
    // watch_front_requests; on Windows this process, which the user just clicked, may raise
    // them itself.
    virtual void bring_to_front() = 0;
    // Waits until the child has ended or the time is up; true when it has ended.
    virtual bool wait_for(std::chrono::milliseconds timeout) = 0;
};

class ProcessStartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Starts child processes. The program is always named by its full path: nothing is searched
// for, so no folder on PATH (or the current one, on Windows) can put another program in its
// place. Arguments reach the child exactly as given (UTF-8), blanks and quotes included. The
// child inherits the environment and no open handles; it gets no console window.
class ProcessControl {
  public:
    virtual ~ProcessControl() = default;
    // Throws ProcessStartError when the program cannot be started.
    virtual std::unique_ptr<ChildProcess> start(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments) = 0;
};

}  // namespace quibex
