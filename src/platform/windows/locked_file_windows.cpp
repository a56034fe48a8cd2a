#include <windows.h>

#include "platform/locked_file.h"

namespace quibex {

namespace {

HANDLE as_handle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

LockedFile::Outcome LockedFile::lock(const std::filesystem::path& path, std::error_code& ec) {
    release();
    ec.clear();
    // Writing is shared with nobody: a second opener for writing gets a sharing violation
    // while this handle lives, and the handle dies with the process. Readers are welcome.
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return Outcome::HeldElsewhere;
        ec = std::error_code(static_cast<int>(error), std::system_category());
        return Outcome::Failed;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    path_ = path;
    return Outcome::Locked;
}

bool LockedFile::write_info(const std::string& text) {
    if (handle_ == -1)
        return false;
    HANDLE file = as_handle(handle_);
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !SetEndOfFile(file))
        return false;
    DWORD written = 0;
    return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

void LockedFile::release() {
    if (handle_ == -1)
        return;
    CloseHandle(as_handle(handle_));
    handle_ = -1;
    // Fails harmlessly when the next owner has opened the file in between: it stays theirs.
    DeleteFileW(path_.wstring().c_str());
}

}  // namespace quibex
