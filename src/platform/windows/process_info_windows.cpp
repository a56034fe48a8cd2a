#include <windows.h>

#include <vector>

#include "platform/process_info.h"

namespace quibex::platform {

std::filesystem::path executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

long current_process_id() {
    return static_cast<long>(GetCurrentProcessId());
}

bool is_process_alive(long pid) {
    if (pid <= 0)
        return false;
    // PROCESS_QUERY_LIMITED_INFORMATION; a handle means the process exists. An ended process
    // stays openable while anyone holds a handle to it (and under Wine for a moment after it
    // ended), so its exit status decides whether it still runs.
    HANDLE handle = OpenProcess(0x1000, FALSE, static_cast<DWORD>(pid));
    if (handle == nullptr)
        return false;
    DWORD status = 0;
    const bool running = GetExitCodeProcess(handle, &status) && status == STILL_ACTIVE;
    CloseHandle(handle);
    return running;
}

}  // namespace quibex::platform
