/*
 * Guards work across processes with a byte-range lock on a file, and replaces or extends files on
 * disk. try_lock_for opens the lock file on first use and keeps the handle for later attempts,
 * even after one times out; unlock, which the destructor also runs, gives up lock and handle
 * together. write_file_atomically fills a temporary file beside the target and passes it to
 * replace_file, while append_to_file writes straight to the end of the existing file.
 */
#include <windows.h>

#include <system_error>
#include <thread>

#include "platform/file_lock.h"
#include "platform/temporary_name.h"
#include "platform/windows/last_error.h"

namespace quibex {

namespace fs = std::filesystem;
using platform::throw_last_error;

InterProcessFileLock::InterProcessFileLock(fs::path path) : path_(std::move(path)) {}

InterProcessFileLock::~InterProcessFileLock() {
    unlock();
}

bool InterProcessFileLock::try_lock_for(std::chrono::milliseconds timeout) {
    if (locked_)
        return true;
    if (handle_ == nullptr) {
        HANDLE h = CreateFileW(path_.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        handle_ = h;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        OVERLAPPED overlapped{};
        // The zeroed OVERLAPPED puts the range at offset 0, one byte long; Windows allows locking
        // it even in an empty file. LOCKFILE_FAIL_IMMEDIATELY keeps the call from blocking past
        // the deadline.
        if (LockFileEx(static_cast<HANDLE>(handle_),
                       LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &overlapped)) {
            locked_ = true;
            return true;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION)
            return false;
        // Checked after the attempt, so a timeout of 0 still tries once. With 50 ms the attempts
        // fall at about 0, 20, 40 and 60 ms.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void InterProcessFileLock::unlock() {
    if (handle_ != nullptr) {
        if (locked_) {
            OVERLAPPED overlapped{};
            // Has to name the same one-byte range that try_lock_for locked.
            UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &overlapped);
        }
        CloseHandle(static_cast<HANDLE>(handle_));
        handle_ = nullptr;
    }
    locked_ = false;
}

void replace_file(const fs::path& from, const fs::path& to) {
    if (!MoveFileExW(from.wstring().c_str(), to.wstring().c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw_last_error("cannot replace file", to);
    }
}

void write_file_atomically(const fs::path& target, const std::string& content, bool durable) {
    // Built from the native name: a narrow string would lose letters outside the ANSI code page.
    const fs::path tmp = target.parent_path() / (L"." + target.filename().wstring() + L".tmp-" +
                                                 std::to_wstring(temporary_name_number()));
    HANDLE h = CreateFileW(tmp.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw_last_error("cannot create temporary file", tmp);
    DWORD written = 0;
    BOOL ok = content.empty() ||
              WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    // Flushed before the move, so that a durable write does not put the target's name on data
    // still in the cache.
    ok = ok && (!durable || FlushFileBuffers(h));
    DWORD err = ok ? 0 : GetLastError();
    // Closed before the move or the removal: the handle shares nothing, so either would meet a
    // sharing violation while it is open. The error is read first because CloseHandle may
    // overwrite it.
    CloseHandle(h);
    std::error_code ec;
    if (!ok) {
        fs::remove(tmp, ec);
        throw fs::filesystem_error("cannot write file", target,
                                   std::error_code(static_cast<int>(err), std::system_category()));
    }
    try {
        replace_file(tmp, target);
    } catch (...) {
        fs::remove(tmp, ec);
        throw;
    }
}

namespace {

[[noreturn]] void fail_append(const char* what, const fs::path& path, DWORD error) {
    throw fs::filesystem_error(what, path,
                               std::error_code(static_cast<int>(error), std::system_category()));
}

}  // namespace

void append_to_file(const fs::path& path, const std::string& text, bool durable) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the current end.
    HANDLE file =
        CreateFileW(path.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail_append("cannot open for appending", path, GetLastError());
    const char* data = text.data();
    std::size_t left = text.size();
    DWORD error = 0;
    while (left > 0 && error == 0) {
        // WriteFile takes a 32-bit count, so long text goes out in pieces: 600 MiB becomes 256,
        // 256 and 88 MiB.
        const DWORD want = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, data, want, &written, nullptr)) {
            error = GetLastError();
            break;
        }
        data += written;
        left -= written;
    }
    if (error == 0 && durable && !FlushFileBuffers(file))
        error = GetLastError();
    CloseHandle(file);
    if (error != 0)
        fail_append("cannot append", path, error);
}

}  // namespace quibex
