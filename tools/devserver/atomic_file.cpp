/*
 * Writes the content to a hidden temporary file, flushes it and renames it over the target.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "secure_random.h"

namespace quibex::devserver {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

void write_file_atomically(const std::filesystem::path& target, const std::string& content) {
    // The temporary file must sit beside the target: rename is only atomic within one file system.
    const auto temp =
        target.parent_path() / ("." + target.filename().string() + "." + random_hex(6) + ".tmp");
    // O_EXCL refuses an existing name, so another writer's temporary file is never reused.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("cannot create", temp);
    std::size_t written = 0;
    while (written < content.size()) {
        // write may accept less than asked: if 4 of 10 bytes are taken, the next round offers the
        // remaining 6. EINTR just repeats the same piece.
        const auto n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            fail("cannot write", temp);
        }
        written += static_cast<std::size_t>(n);
    }
    // The flush comes before the rename, so the target's name never points to content that has not
    // been flushed.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        fail("cannot flush", temp);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        fail("cannot replace", target);
    }
}

}  // namespace quibex::devserver
