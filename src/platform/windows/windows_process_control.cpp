#include "platform/windows/windows_process_control.h"

#include <windows.h>

#include <algorithm>

#include "common/path_text.h"
#include "platform/windows/command_line_quoting.h"
#include "platform/windows/wide_text.h"

namespace quibex {

namespace {

class WindowsChildProcess : public ChildProcess {
  public:
    WindowsChildProcess(HANDLE process, DWORD pid) : process_(process), pid_(pid) {}
    ~WindowsChildProcess() override { CloseHandle(process_); }
    WindowsChildProcess(const WindowsChildProcess&) = delete;
    WindowsChildProcess& operator=(const WindowsChildProcess&) = delete;

    long pid() const override { return static_cast<long>(pid_); }

    bool has_exited() override { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

    std::optional<int> exit_code() override {
        if (!has_exited())
            return std::nullopt;
        DWORD code = 0;
        if (!GetExitCodeProcess(process_, &code))
            return -1;
        return static_cast<int>(code);
    }

    // The handle keeps the process object (and so its id) ours until it is closed, so these
    // never reach another process, even after the child has ended.
    void request_termination() override { kill(); }
    void kill() override {
        if (!has_exited())
            TerminateProcess(process_, 1);
    }

    bool wait_for(std::chrono::milliseconds timeout) override {
        const auto bounded = std::min<long long>(timeout.count(), INFINITE - 1);
        return WaitForSingleObject(process_, static_cast<DWORD>(std::max<long long>(bounded, 0))) ==
               WAIT_OBJECT_0;
    }

  private:
    HANDLE process_;
    DWORD pid_;
};

}  // namespace

std::unique_ptr<ChildProcess> WindowsProcessControl::start(
    const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    if (!program.is_absolute())
        throw ProcessStartError("not a full program path: " + path_utf8(program));
    std::vector<std::wstring> wide_arguments;
    for (const auto& argument : arguments)
        wide_arguments.push_back(platform::widen(argument));
    const std::wstring application = program.wstring();
    std::wstring line = platform::command_line(application, wide_arguments);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &started)) {
        throw ProcessStartError("cannot start " + path_utf8(program) + " (error " +
                                std::to_string(GetLastError()) + ")");
    }
    CloseHandle(started.hThread);
    return std::make_unique<WindowsChildProcess>(started.hProcess, started.dwProcessId);
}

}  // namespace quibex
