/*
 * Launches the installer with its own folder as the working directory and returns as soon as the
 * process exists.
 */
#include "update/windows/start_installer.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "common/path_text.h"
#include "platform/windows/command_line_quoting.h"

namespace quibex {

void start_installer(const std::filesystem::path& installer) {
    const std::wstring application = installer.wstring();
    // Only the program's own name, as every program expects in its first argument.
    std::wstring line = platform::command_line(application, {});
    const std::wstring folder = installer.parent_path().wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // An empty parent path, as for a bare file name, passes null, and the new process then starts
    // in our current directory.
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        throw std::runtime_error("cannot start " + path_utf8(installer) + " (error " +
                                 std::to_string(GetLastError()) + ")");
    }
    // Closing these handles does not end the installer; it only gives up our hold on it.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

}  // namespace quibex
