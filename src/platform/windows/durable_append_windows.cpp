/*
 * Appends text to a file, creating it when missing, and returns only after the data has been
 * flushed to disk. Errors are collected in one variable so that the handle is closed before
 * anything is thrown.
 */
#include <windows.h>

#include "platform/durable_append.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, DWORD error) {
    throw fs::filesystem_error(what, path,
                               std::error_code(static_cast<int>(error), std::system_category()));
}

}  // namespace

void append_durably(const fs::path& path, const std::string& text) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the current end.
    HANDLE file =
        CreateFileW(path.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail("cannot open for appending", path, GetLastError());
    const char* data = text.data();
    std::size_t left = text.size();
    DWORD error = 0;
    while (left > 0 && error == 0) {
        // WriteFile takes a 32-bit length, so large texts go in pieces of at most 256 MiB: 600 MiB
        // is written as 256, 256 and 88.
        const DWORD want = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, data, want, &written, nullptr)) {
            error = GetLastError();
            break;
        }
        data += written;
        left -= written;
    }
    if (error == 0 && !FlushFileBuffers(file))
        error = GetLastError();
    // The error was saved earlier because closing may overwrite the thread's last error.
    CloseHandle(file);
    if (error != 0)
        fail("cannot append", path, error);
}

}  // namespace quibex
