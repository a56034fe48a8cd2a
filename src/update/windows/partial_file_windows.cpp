/*
 * Writes a new file through a Windows handle that one PartialFile owns at a time. create opens the
 * file, write adds data to it and close ends it with an error check, while the destructor and move
 * assignment close without reporting. A handle_ of -1 marks an object that owns nothing, and
 * giving the handle away or closing it sets that value.
 */
#include <windows.h>

#include <algorithm>
#include <system_error>

#include "platform/windows/last_error.h"
#include "update/partial_file.h"

namespace quibex {

namespace fs = std::filesystem;
using platform::throw_last_error;

namespace {

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

PartialFile::PartialFile(fs::path path, std::intptr_t handle)
    : path_(std::move(path)), handle_(handle) {}

PartialFile PartialFile::create(const fs::path& path) {
    // CREATE_NEW fails on an existing file; no sharing while it is written. The folder's
    // access list (owner only) is inherited.
    HANDLE handle = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw_last_error("cannot create the download file", path);
    return PartialFile(path, reinterpret_cast<std::intptr_t>(handle));
}

PartialFile::PartialFile(PartialFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_) {
    other.handle_ = -1;
}

PartialFile& PartialFile::operator=(PartialFile&& other) noexcept {
    if (this != &other) {
        close_quietly();
        path_ = std::move(other.path_);
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

PartialFile::~PartialFile() {
    close_quietly();
}

void PartialFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes pieces of 1, 1 and 0.5 GiB when each is written in full.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
        DWORD written = 0;
        if (!WriteFile(as_handle(handle_), data, chunk, &written, nullptr))
            throw_last_error("cannot write the download file", path_);
        data += written;
        size -= written;
    }
}

void PartialFile::close() {
    if (handle_ == -1)
        return;
    HANDLE handle = as_handle(handle_);
    // Cleared before the call, so that the destructor does not close the handle again when the
    // error below is thrown.
    handle_ = -1;
    if (!CloseHandle(handle))
        throw_last_error("cannot write the download file", path_);
}

void PartialFile::close_quietly() noexcept {
    if (handle_ != -1)
        CloseHandle(as_handle(handle_));
    handle_ = -1;
}

}  // namespace quibex
