/*
 * Does with CreateProcessW what the POSIX counterpart does with posix_spawnp, and compiles to
 * nothing elsewhere. Both ChildProcess and run_command launch through start(), which returns an
 * open process handle that the caller must close. ChildProcess holds that handle until
 * kill_and_wait; run_command drains a pipe, waits, reads the exit code and closes the handle
 * itself.
 */
#include "child_process.h"

#ifdef _WIN32
#include <windows.h>

#include <stdexcept>

#include "common/path_text.h"
#include "platform/process_info.h"
#include "platform/windows/command_line_quoting.h"
#include "platform/windows/environment_block.h"
#include "platform/windows/wide_text.h"

namespace quibex::test {

namespace {

// Begins at 1 because start() passes argv[0] to command_line separately, as the program.
std::vector<std::wstring> wide_arguments(const std::vector<std::string>& argv) {
    std::vector<std::wstring> out;
    for (std::size_t i = 1; i < argv.size(); ++i)
        out.push_back(platform::widen(argv[i]));
    return out;
}

// Starts argv[0] (searched for like a command typed at a prompt, as posix_spawnp does on
// Linux) with the given standard handles, or inherited ones when none are given.
PROCESS_INFORMATION start(const std::vector<std::string>& argv, std::vector<wchar_t>* environment,
                          HANDLE output) {
    if (argv.empty())
        throw std::invalid_argument("an empty command");
    // Kept in a local, writable string because CreateProcessW may modify the command line buffer
    // it is given.
    std::wstring line = platform::command_line(platform::widen(argv[0]), wide_arguments(argv));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without an output handle the flag stays unset and handle inheritance is off in the call
    // below; with one, the child must inherit it to be able to write to it.
    if (output != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION started{};
    // The environment block is made of wchar_t, and without the Unicode flag CreateProcessW would
    // read it as ANSI text.
    const DWORD flags = CREATE_NO_WINDOW | (environment ? CREATE_UNICODE_ENVIRONMENT : 0);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, output != nullptr, flags,
                        environment ? environment->data() : nullptr, nullptr, &startup, &started)) {
        throw std::runtime_error("cannot start " + argv[0] + " (error " +
                                 std::to_string(GetLastError()) + ")");
    }
    // Nothing here uses the thread handle; the process handle stays open and passes to the caller.
    CloseHandle(started.hThread);
    return started;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    const PROCESS_INFORMATION started = start(argv, nullptr, nullptr);
    handle_ = started.hProcess;
    pid_ = static_cast<long>(started.dwProcessId);
}

ChildProcess::~ChildProcess() {
    kill_and_wait();
}

void ChildProcess::kill_and_wait() {
    if (pid_ <= 0 || ended_)
        return;
    ended_ = true;
    HANDLE process = static_cast<HANDLE>(handle_);
    TerminateProcess(process, 1);
    // TerminateProcess only begins the ending, so the wait gives the process up to 10 seconds to
    // be gone.
    WaitForSingleObject(process, 10000);
    // With the last handle gone the id names no process any more (a handle would keep an
    // ended process visible to OpenProcess).
    CloseHandle(process);
    handle_ = nullptr;
}

CommandResult run_command(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extra_env) {
    // The TRUE makes both pipe ends inheritable; the call after CreatePipe takes that back for the
    // read end, which the child has no use for.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

    std::vector<std::pair<std::wstring, std::wstring>> extra;
    for (const auto& entry : extra_env) {
        // Splits at the first equals sign: "A=b=c" gives the name A and the value "b=c". An entry
        // without one becomes a name with an empty value.
        const auto equals = entry.find('=');
        extra.emplace_back(
            platform::widen(entry.substr(0, equals)),
            platform::widen(equals == std::string::npos ? "" : entry.substr(equals + 1)));
    }
    std::vector<wchar_t> environment = platform::environment_block(extra);
    PROCESS_INFORMATION started{};
    // If the start fails, no child exists and both pipe ends still belong to this function, so
    // they are closed before the error goes on.
    try {
        started = start(argv, &environment, write_end);
    } catch (...) {
        CloseHandle(read_end);
        CloseHandle(write_end);
        throw;
    }
    // Once this copy is closed, the child's end of the pipe decides when ReadFile stops; left
    // open, it would keep the loop waiting after the child has exited.
    CloseHandle(write_end);

    CommandResult result;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
        result.output.append(buffer, got);
    CloseHandle(read_end);
    // Waiting comes after the reading, since a child with a full pipe cannot exit, and before
    // GetExitCodeProcess, which reports a running process as STILL_ACTIVE.
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hProcess);
    // Codes above 2147483647, such as those of unhandled exceptions, come out negative.
    result.exit_code = static_cast<int>(code);
    return result;
}

namespace {
// The helper program is built into the folder of the test executables.
std::string helper_program() {
    return path_utf8(platform::executable_path().parent_path() / "quibex-test-child.exe");
}
}  // namespace

std::vector<std::string> sleep_command(int seconds) {
    return {helper_program(), "sleep", std::to_string(seconds)};
}

std::vector<std::string> exit_command() {
    return {helper_program(), "exit", "0"};
}

}  // namespace quibex::test
#endif
