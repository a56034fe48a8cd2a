/*
 * Starts a program, collects what it prints on both output streams and waits for it within a time
 * limit. run_captured first prepares what the child inherits: two pipes and the NUL device as
 * input, named in an attribute list. It then creates the process suspended, puts it in a job
 * object, resumes it and drops its own copies of the child's handles. One thread per pipe fills
 * the result while the calling thread waits. The result is used only after the wait has ended, the
 * job is closed and both threads are joined, in that order.
 */
#include "update/windows/captured_process.h"

#include <windows.h>

#include <filesystem>
#include <thread>

#include "platform/windows/command_line_quoting.h"
#include "platform/windows/environment_block.h"
#include "update/update_error.h"

namespace quibex {

namespace {

// Closes the handle it owns.
class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() { close(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return handle_; }
    // CreatePipe writes the new handle straight into the member. An old value would be overwritten
    // without being closed, so call this only on an empty object.
    HANDLE* out() { return &handle_; }
    // Both values mean failure: CreateFileW reports it with INVALID_HANDLE_VALUE, CreateJobObjectW
    // with null.
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void close() {
        if (valid())
            CloseHandle(handle_);
        handle_ = nullptr;
    }

  private:
    HANDLE handle_ = nullptr;
};

class AttributeList {
  public:
    explicit AttributeList(DWORD count) {
        SIZE_T size = 0;
        // This first call is expected to fail; it only stores the number of bytes needed in size.
        // The second call below builds the list in that storage.
        InitializeProcThreadAttributeList(nullptr, count, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list_, count, 0, &size))
            list_ = nullptr;
    }
    ~AttributeList() {
        if (list_ != nullptr)
            DeleteProcThreadAttributeList(list_);
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

std::string program_name(const std::wstring& program) {
    return std::filesystem::path(program).filename().string();
}

[[noreturn]] void fail_to_start(const std::wstring& program, const char* step) {
    // Read before any other work, since building the message could change the thread's last error.
    const DWORD error = GetLastError();
    throw UpdateError(UpdateErrorKind::process_failed,
                      program_name(program) + " could not start (" + step + ", error " +
                          std::to_string(error) + ")");
}

void read_all(HANDLE pipe, std::string& out) {
    char buffer[4096];
    DWORD read = 0;
    // ReadFile fails once every write end of the pipe is closed and the buffered data is used up,
    // which ends the loop.
    while (ReadFile(pipe, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        out.append(buffer, read);
}

}  // namespace

CapturedOutput run_captured(
    const std::wstring& program, const std::vector<std::wstring>& arguments,
    const std::vector<std::pair<std::wstring, std::wstring>>& extra_environment,
    std::chrono::milliseconds timeout) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    OwnedHandle out_read, out_write, err_read, err_write;
    if (!CreatePipe(out_read.out(), out_write.out(), &inheritable, 0) ||
        !CreatePipe(err_read.out(), err_write.out(), &inheritable, 0)) {
        fail_to_start(program, "pipes");
    }
    // Our ends must stay ours, or the pipes would not report their end when the child exits.
    SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);
    OwnedHandle null_input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!null_input.valid())
        fail_to_start(program, "input");

    // The child inherits these three handles and no others, even when another thread starts
    // a process with inheritance at the same moment.
    HANDLE inherited[] = {null_input.get(), out_write.get(), err_write.get()};
    // The list keeps a pointer to the array above, not a copy. The array is declared first and so
    // outlives the list.
    AttributeList attributes(1);
    if (attributes.get() == nullptr ||
        !UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   inherited, sizeof(inherited), nullptr, nullptr)) {
        fail_to_start(program, "attributes");
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_input.get();
    startup.StartupInfo.hStdOutput = out_write.get();
    startup.StartupInfo.hStdError = err_write.get();
    startup.lpAttributeList = attributes.get();

    std::wstring command_line = platform::command_line(program, arguments);
    std::vector<wchar_t> environment = platform::environment_block(extra_environment);

    PROCESS_INFORMATION started{};
    // Suspended, so that the child cannot run, or start anything itself, before it is in the job.
    const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                        EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED;
    // The program is named in full as the application, so the system never searches for it.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                        environment.data(), nullptr, &startup.StartupInfo, &started)) {
        fail_to_start(program, "process");
    }
    OwnedHandle process(started.hProcess);
    OwnedHandle thread(started.hThread);

    // Closing the job ends whatever the program started as well, so no descendant can keep
    // the pipes open after a time-out. Without a job (nesting refused) the program still runs.
    OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
    if (job.valid()) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                     sizeof(limits)) ||
            !AssignProcessToJobObject(job.get(), process.get())) {
            job.close();
        }
    }
    ResumeThread(thread.get());
    // The child has its own copies now. Keeping ours would hold the pipes open, so the readers
    // would never see the end and the joins below would hang.
    out_write.close();
    err_write.close();
    null_input.close();

    CapturedOutput result;
    // Both pipes are drained at once. If they were read one after the other, a child that filled
    // the second pipe would block on it while we still waited on the first.
    std::thread out_reader([&] { read_all(out_read.get(), result.standard_output); });
    std::thread err_reader([&] { read_all(err_read.get(), result.standard_error); });
    const bool finished =
        WaitForSingleObject(process.get(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
    if (!finished) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 5000);
    }
    // Must come before the joins: a descendant that is still running may hold a write end, and
    // ending it lets the readers finish. This happens after a normal exit as well.
    job.close();
    out_reader.join();
    err_reader.join();
    if (!finished) {
        throw UpdateError(
            UpdateErrorKind::process_timeout,
            program_name(program) + " did not finish within " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
                " s");
    }
    DWORD exit_code = 0;
    GetExitCodeProcess(process.get(), &exit_code);
    result.exit_code = exit_code;
    return result;
}

}  // namespace quibex
