/*
 * Puts real faults in place on Linux through system calls and takes them back when the object's
 * scope ends: a small tmpfs, a file size limit, dropped capabilities, an unwritable folder, a
 * second process holding a file. ReadOnlyFolder relies on PermissionChecksForRoot, as mode bits
 * alone do not stop root. Objects that change the same state must end in reverse order, since each
 * puts back the value it found.
 */
#include "local_faults.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quibex::test {

namespace fs = std::filesystem;

std::unique_ptr<SmallFileSystem> SmallFileSystem::mount(const fs::path& folder,
                                                        std::uint64_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return nullptr;
    return std::unique_ptr<SmallFileSystem>(new SmallFileSystem(folder));
}

// MNT_DETACH takes the mount out of the tree even while files on it are open; a plain unmount
// would fail with EBUSY.
SmallFileSystem::~SmallFileSystem() {
    ::umount2(folder_.c_str(), MNT_DETACH);
}

void SmallFileSystem::grow(std::uint64_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) != 0)
        throw std::runtime_error(std::string("cannot remount the tmpfs: ") + std::strerror(errno));
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    old_soft_ = limit.rlim_cur;
    // The hard limit stays as it was, so the destructor can raise the soft one again without
    // privilege.
    limit.rlim_cur = bytes;
    // Comes before the limit is lowered, because the default action of SIGXFSZ ends the process.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error(std::string("cannot limit file sizes: ") + std::strerror(errno));
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_soft_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, old_handler_);
}

namespace {

// These are capabilities 1, 2 and 3, so the mask is 2 + 4 + 8 = 14 and lies wholly in data[0].
constexpr std::uint32_t kBypassMask =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// capget/capset on the calling thread only (pid 0), so other threads keep their rights.
bool thread_caps(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool set_thread_caps(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

PermissionChecksForRoot::PermissionChecksForRoot() {
    __user_cap_data_struct data[2]{};
    // A nested object also returns here: the outer one has cleared the bits, so the inner one
    // restores nothing.
    if (!thread_caps(data) || (data[0].effective & kBypassMask) == 0)
        return;
    saved_effective_[0] = data[0].effective;
    saved_effective_[1] = data[1].effective;
    data[0].effective &= ~kBypassMask;
    if (!set_thread_caps(data))
        throw std::runtime_error(std::string("cannot drop capabilities: ") + std::strerror(errno));
    changed_ = true;
}

PermissionChecksForRoot::~PermissionChecksForRoot() {
    if (!changed_)
        return;
    // Must run on the constructing thread, as capset changes the caller alone.
    __user_cap_data_struct data[2]{};
    if (!thread_caps(data))
        return;
    data[0].effective = saved_effective_[0];
    data[1].effective = saved_effective_[1];
    set_thread_caps(data);
}

// checks_ is built before this body and destroyed after the destructor's, so both mode changes run
// without CAP_FOWNER and the thread must own the folder.
ReadOnlyFolder::ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
    old_perms_ = fs::status(folder_).permissions();
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
}

ReadOnlyFolder::~ReadOnlyFolder() {
    std::error_code ec;
    fs::permissions(folder_, old_perms_, ec);
}

HeldOpenFile::HeldOpenFile(const fs::path& file) {
    int ready[2];
    if (::pipe(ready) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Only async-signal-safe calls between fork and _exit.
        ::close(ready[0]);
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
        const char answer = fd >= 0 ? '1' : '0';
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = '0';
    // Blocks until the child has tried to open the file. With this side's write end closed, a
    // child that dies first gives n = 0 instead of a hang.
    const ssize_t n = ::read(ready[0], &answer, 1);
    ::close(ready[0]);
    pid_ = pid;
    if (n != 1 || answer != '1')
        throw std::runtime_error("the holder could not open " + file.string());
}

HeldOpenFile::~HeldOpenFile() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

// A failed stat also gives false, so false does not prove a shared device.
bool on_different_devices(const fs::path& a, const fs::path& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev != sb.st_dev;
}

}  // namespace quibex::test
