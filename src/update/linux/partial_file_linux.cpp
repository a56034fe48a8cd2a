/*
 * Owns one POSIX descriptor for a download in progress, with -1 meaning that none is held. Callers
 * create the file, write chunks and then call close(), the one place where a delayed write error
 * is reported; the destructor is just the fallback for abandoned downloads.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "update/partial_file.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// The error number comes in as a value, so building the exception cannot change it.
[[noreturn]] void throw_errno(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}  // namespace

PartialFile::PartialFile(fs::path path, std::intptr_t handle)
    : path_(std::move(path)), handle_(handle) {}

PartialFile PartialFile::create(const fs::path& path) {
    // O_EXCL refuses an existing name, a symbolic link included, and 0600 limits access to the
    // user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw_errno("cannot create the download file", path, errno);
    return PartialFile(path, fd);
}

PartialFile::PartialFile(PartialFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_) {
    // Leaves a single owner; otherwise both destructors would close the same descriptor.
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
    const int fd = static_cast<int>(handle_);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw_errno("cannot write the download file", path_, errno);
        }
        // A write may take fewer bytes than asked: if 4 of 10 are accepted, the next round writes
        // the other 6.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void PartialFile::close() {
    if (handle_ < 0)
        return;
    const int fd = static_cast<int>(handle_);
    // Cleared before the call, so that the destructor does not close the number again when this
    // throws.
    handle_ = -1;
    // A delayed write error (a full disk, a network file system) shows only here.
    if (::close(fd) != 0 && errno != EINTR)
        throw_errno("cannot write the download file", path_, errno);
}

void PartialFile::close_quietly() noexcept {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
    handle_ = -1;
}

}  // namespace quibex
