#include "platform/linux/linux_process_control.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace quibex {

namespace {

class LinuxChildProcess : public ChildProcess {
  public:
    explicit LinuxChildProcess(pid_t pid) : pid_(pid) {}

    long pid() const override { return pid_; }

    bool has_exited() override {
        std::lock_guard lock(mutex_);
        return reap(WNOHANG);
    }

    std::optional<int> exit_code() override {
        std::lock_guard lock(mutex_);
        reap(WNOHANG);
        return exit_code_;
    }

    void request_termination() override { send(SIGTERM); }
    void kill() override { send(SIGKILL); }
    void bring_to_front() override { send(SIGUSR1); }

    bool wait_for(std::chrono::milliseconds timeout) override {
        // Polling keeps the mutex free between looks, so another thread can kill the child
        // while this one waits; 10 ms steps cost nothing next to the waits asked for here.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (has_exited())
                return true;
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                return false;
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(10)));
        }
    }

  private:
    // Collects the child's status once; afterwards its id may belong to another process.
    bool reap(int options) {
        if (exit_code_)
            return true;
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, options);
        if (got == pid_) {
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (got < 0 && errno == ECHILD) {
            exit_code_ = -1;  // reaped elsewhere (a SIGCHLD set to ignore): it has ended
            return true;
        }
        return false;
    }

    void send(int signal_number) {
        std::lock_guard lock(mutex_);
        // A reaped child's id may already name another process: never signal it.
        if (!reap(WNOHANG))
            ::kill(pid_, signal_number);
    }

    std::mutex mutex_;
    const pid_t pid_;
    std::optional<int> exit_code_;
};

// Frees posix_spawn's attribute and file-action objects on every path.
struct SpawnSetup {
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

}  // namespace

std::unique_ptr<ChildProcess> LinuxProcessControl::start(
    const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    if (!program.is_absolute())
        throw ProcessStartError("not a full program path: " + program.string());
    SpawnSetup setup;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, signal_number);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Only the standard streams pass to the child: a descriptor opened without O_CLOEXEC
    // elsewhere (a lock file, a socket) must not stay held by a long-lived window process.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    std::vector<char*> argv;
    const std::string path = program.string();
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (error != 0)
        throw ProcessStartError("cannot start " + path + ": " + std::strerror(error));
    return std::make_unique<LinuxChildProcess>(pid);
}

}  // namespace quibex
