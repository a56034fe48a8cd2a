/*
 * Creates a file that must not exist yet and writes to it through an owned descriptor, where -1
 * means none is held.
 */
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/exclusive_file.h"

namespace quibex {

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept {
    // Without this test, self-assignment would close the descriptor it is meant to keep. Resetting
    // the source leaves one owner, so the descriptor is not closed twice.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

ExclusiveFile ExclusiveFile::create(const std::filesystem::path& path, std::error_code& ec) {
    ExclusiveFile file;
    // Others may read the file (to learn the owner's id) but not delete it while it is open.
    int fd = -1;
    // _O_EXCL with _O_CREAT makes an existing file an error, reported through ec with no
    // descriptor held.
    errno_t err = _wsopen_s(&fd, path.wstring().c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                            _SH_DENYWR, _S_IREAD | _S_IWRITE);
    file.fd_ = err == 0 ? fd : -1;
    ec = err == 0 ? std::error_code() : std::error_code(err, std::generic_category());
    return file;
}

bool ExclusiveFile::write_all(const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        int n = _write(fd_, data, static_cast<unsigned>(left));
        if (n < 0)
            return false;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // Success also requires that the data reached the disk, not just the system's buffers.
    return _commit(fd_) == 0;
}

void ExclusiveFile::close() {
    if (fd_ >= 0)
        _close(fd_);
    fd_ = -1;
}

}  // namespace quibex
