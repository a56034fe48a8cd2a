#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_moves.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace quibex {

void rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& ec) {
    ec.clear();
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) ==
        0)
        return;
    if (errno != EINVAL && errno != ENOSYS) {
        ec = std::error_code(errno, std::generic_category());
        return;
    }
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing target, then
    // the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0) {
        ec = std::error_code(errno, std::generic_category());
        return;
    }
    if (::unlink(from.c_str()) != 0)
        ec = std::error_code(errno, std::generic_category());
}

}  // namespace quibex
