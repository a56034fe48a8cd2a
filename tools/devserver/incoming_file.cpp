/*
 * Stores an upload in a temporary file: the constructor creates it, write() hashes and saves each
 * chunk, and close() fixes the digest. The descriptor and the path are given up separately: fd_ is
 * -1 once closed, path_ is empty once released, and the destructor cleans up whichever remains.
 */
#include "incoming_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "secure_random.h"

namespace quibex::devserver {

IncomingFile::IncomingFile(const std::filesystem::path& incoming_dir)
    : path_(incoming_dir / ("upload-" + random_hex(12) + ".part")) {
    // O_EXCL makes an existing name an error instead of sharing another upload's file.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw std::runtime_error("cannot create " + path_.string() + ": " + std::strerror(errno));
    }
}

IncomingFile::~IncomingFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!path_.empty())
        ::unlink(path_.c_str());
}

IncomingFile::IncomingFile(IncomingFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(other.fd_),
      size_(other.size_),
      digest_(std::move(other.digest_)),
      sha256_(std::move(other.sha256_)) {
    // The source must give up both, or its destructor would remove the file and close the
    // descriptor now owned here.
    other.path_.clear();
    other.fd_ = -1;
}

bool IncomingFile::write(const char* data, std::size_t size) {
    if (fd_ < 0)
        return false;
    digest_.update(data, size);
    std::size_t written = 0;
    while (written < size) {
        const auto n = ::write(fd_, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A single call may take fewer bytes than asked, so the loop goes on from where it
        // stopped.
        written += static_cast<std::size_t>(n);
    }
    size_ += size;
    return true;
}

bool IncomingFile::close() {
    if (fd_ < 0)
        return false;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    sha256_ = digest_.finish();
    return ok;
}

}  // namespace quibex::devserver
