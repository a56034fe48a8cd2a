/*
 * Holds a newly created file through a descriptor that has one owner at a time, with -1 meaning
 * none. Creation hands the object back even on failure, so callers look at the error code or at
 * whether it is open.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/exclusive_file.h"

namespace quibex {

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        // Without this reset both objects would close the same descriptor.
        other.fd_ = -1;
    }
    return *this;
}

ExclusiveFile ExclusiveFile::create(const std::filesystem::path& path, std::error_code& ec) {
    ExclusiveFile file;
    file.fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ec = file.fd_ < 0 ? std::error_code(errno, std::generic_category()) : std::error_code();
    return file;
}

bool ExclusiveFile::write_all(const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // EINVAL means the file does not support syncing, which counts as success.
    return ::fsync(fd_) == 0 || errno == EINVAL;
}

void ExclusiveFile::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

}  // namespace quibex
