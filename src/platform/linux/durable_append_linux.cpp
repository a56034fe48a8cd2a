/*
 * Appends a text through one descriptor: open, write until nothing is left, sync, close, then
 * throw if a step failed. The first error is held in a local so that the descriptor is closed
 * before the throw. Bytes written before a failure stay in the file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/durable_append.h"

namespace quibex {

namespace fs = std::filesystem;

void append_durably(const fs::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw fs::filesystem_error("cannot open for appending", path,
                                   std::error_code(errno, std::generic_category()));
    }
    const char* data = text.data();
    std::size_t left = text.size();
    int err = 0;
    while (left > 0) {
        // A write may take only part of the data, so the loop resumes after the bytes accepted.
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // fdatasync: the length grows with the data, and the length is all a reader needs.
    if (err == 0 && ::fdatasync(fd) != 0)
        err = errno;
    // A close error counts only when nothing failed earlier.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        throw fs::filesystem_error("cannot append", path,
                                   std::error_code(err, std::generic_category()));
    }
}

}  // namespace quibex
