#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/locked_file.h"

namespace quibex {

LockedFile::Outcome LockedFile::lock(const std::filesystem::path& path, std::error_code& ec) {
    release();
    ec.clear();
    // A few rounds: the owner before us may remove the file between our open and our lock.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            ec = std::error_code(errno, std::generic_category());
            return Outcome::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Outcome::HeldElsewhere;
            ec = std::error_code(error, std::generic_category());
            return Outcome::Failed;
        }
        // A lock on a file that is no longer under this name guards nothing: the next
        // process would create a new file and lock that one.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            handle_ = fd;
            path_ = path;
            return Outcome::Locked;
        }
        ::close(fd);
    }
    ec = std::make_error_code(std::errc::resource_unavailable_try_again);
    return Outcome::Failed;
}

bool LockedFile::write_info(const std::string& text) {
    const int fd = static_cast<int>(handle_);
    if (fd < 0 || ::ftruncate(fd, 0) != 0)
        return false;
    const char* data = text.data();
    std::size_t left = text.size();
    off_t at = 0;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, left, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void LockedFile::release() {
    if (handle_ == -1)
        return;
    // Removed while still locked: a process that opened the file meanwhile finds, once it has
    // the lock, that the name is gone, and tries again with a new file.
    ::unlink(path_.c_str());
    ::close(static_cast<int>(handle_));
    handle_ = -1;
}

}  // namespace quibex
