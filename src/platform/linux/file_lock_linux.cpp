#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/file_lock.h"
#include "platform/temporary_name.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// All of `text`, or the errno of the write that failed.
int write_fully(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

InterProcessFileLock::InterProcessFileLock(fs::path path) : path_(std::move(path)) {}

InterProcessFileLock::~InterProcessFileLock() {
    unlock();
}

bool InterProcessFileLock::try_lock_for(std::chrono::milliseconds timeout) {
    if (locked_)
        return true;
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void InterProcessFileLock::unlock() {
    if (fd_ >= 0) {
        if (locked_)
            ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
    locked_ = false;
}

void replace_file(const fs::path& from, const fs::path& to) {
    fs::rename(from, to);
}

void write_file_atomically(const fs::path& target, const std::string& content, bool durable) {
    const std::string prefix = "." + target.filename().string() + ".tmp-";
    fs::path tmp;
    int fd = -1;
    // O_EXCL keeps two writers of the same file (two processes saving user.ini) apart; a name
    // another writer holds is passed over for the next.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        tmp = target.parent_path() / (prefix + std::to_string(temporary_name_number()));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        throw fs::filesystem_error("cannot create temporary file", tmp,
                                   std::error_code(errno, std::generic_category()));
    }
    int err = write_fully(fd, content);
    if (err == 0 && durable && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    std::error_code ec;
    if (err != 0) {
        fs::remove(tmp, ec);
        throw fs::filesystem_error("cannot write file", target,
                                   std::error_code(err, std::generic_category()));
    }
    // Keep the permissions of the file being replaced (user.ini may have been made private);
    // the temporary file is made private already, which is what most targets are.
    const auto perms = fs::status(target, ec).permissions();
    if (!ec && perms != (fs::perms::owner_read | fs::perms::owner_write))
        fs::permissions(tmp, perms, ec);
    try {
        replace_file(tmp, target);
    } catch (...) {
        fs::remove(tmp, ec);
        throw;
    }
}

void append_to_file(const fs::path& path, const std::string& text, bool durable) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw fs::filesystem_error("cannot open for appending", path,
                                   std::error_code(errno, std::generic_category()));
    }
    int err = write_fully(fd, text);
    // fdatasync: the length grows with the data, and the length is all a reader needs.
    if (err == 0 && durable && ::fdatasync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        throw fs::filesystem_error("cannot append", path,
                                   std::error_code(err, std::generic_category()));
    }
}

}  // namespace quibex
