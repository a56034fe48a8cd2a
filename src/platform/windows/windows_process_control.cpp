#include "platform/windows/windows_process_control.h"

#include <windows.h>

#include <algorithm>

#include "common/path_text.h"
#include "logging/log.h"
#include "platform/windows/command_line_quoting.h"
#include "platform/windows/wide_text.h"

namespace quibex {

namespace {

BOOL CALLBACK raise_if_owned(HWND window, LPARAM pid) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != static_cast<DWORD>(pid) || !IsWindowVisible(window) ||
        GetWindow(window, GW_OWNER) != nullptr)
        return TRUE;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return FALSE;
}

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

    void bring_to_front() override {
        // The tray's menu click gives this process the right to hand the foreground on.
        EnumWindows(&raise_if_owned, static_cast<LPARAM>(pid_));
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

// The windows this process starts end with it, whatever ends it (a crash, Task Manager, the
// setup's close): the job's last handle is ours, and the system closes it with the process.
// What a window starts in turn (the setup program) breaks away silently and lives on.
HANDLE windows_job() {
    static const HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (made == nullptr)
            return made;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
        if (!SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits)) {
            CloseHandle(made);
            return HANDLE(nullptr);
        }
        return made;
    }();
    return job;
}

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
    // Suspended until it is in the job, so that nothing it starts first escapes the job.
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &started)) {
        throw ProcessStartError("cannot start " + path_utf8(program) + " (error " +
                                std::to_string(GetLastError()) + ")");
    }
    if (HANDLE job = windows_job();
        job == nullptr || !AssignProcessToJobObject(job, started.hProcess))
        log::warning("Child {} is not tied to this process (error {})", started.dwProcessId,
                     GetLastError());
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    return std::make_unique<WindowsChildProcess>(started.hProcess, started.dwProcessId);
}

}  // namespace quibex
