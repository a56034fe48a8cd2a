/*
 * Runs real child processes for tests through posix_spawnp; under _WIN32 the guard leaves nothing
 * to compile. ChildProcess remembers an id, and its destructor goes through kill_and_wait, so a
 * test that returns early leaves no child running. run_command lets the command finish instead,
 * collecting its output through a pipe and then reaping it.
 */
#include "child_process.h"

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

extern char** environ;

namespace quibex::test {

namespace {

// The pointers refer to the strings in argv, which must stay alive and unchanged until the spawn;
// the closing null marks the end of the list.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const auto& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    auto args = c_argv(argv);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
    pid_ = pid;
}

ChildProcess::~ChildProcess() {
    kill_and_wait();
}

void ChildProcess::kill_and_wait() {
    if (pid_ <= 0 || ended_)
        return;
    // Reaping frees the id for reuse, so once this is set a second call, such as the destructor's,
    // sends no signal.
    ended_ = true;
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid_), &status, 0);
}

CommandResult run_command(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extra_env) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Standard input is at its end from the start, so a command that reads it does not wait for a
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);

    // A variable given here replaces the inherited one (getenv finds the first entry).
    auto overridden = [&](const char* entry) {
        const std::string text(entry);
        const auto name = text.substr(0, text.find('='));
        for (const auto& extra : extra_env)
            if (extra.substr(0, extra.find('=')) == name)
                return true;
        return false;
    };
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e)
        if (!overridden(*e))
            env_strings.push_back(*e);
    for (const auto& extra : extra_env)
        env_strings.push_back(extra);
    auto env = c_argv(env_strings);
    auto args = c_argv(argv);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    // The parent's write end has to be closed too: while it is open, the read loop below never
    // sees end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    // Output is read before waitpid because a child that fills the pipe blocks until someone
    // reads.
    CommandResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit with 3 gives 3; death by SIGKILL (9) gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::vector<std::string> sleep_command(int seconds) {
    return {"sleep", std::to_string(seconds)};
}

std::vector<std::string> exit_command() {
    return {"true"};
}

}  // namespace quibex::test
#endif
