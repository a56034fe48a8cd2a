#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace quibex::test {

// A tmpfs of a given size mounted on an existing folder for the life of the object. Needs
// root (CAP_SYS_ADMIN); `mount` returns nothing where the machine does not allow it.
class SmallFileSystem {
  public:
    static std::unique_ptr<SmallFileSystem> mount(const std::filesystem::path& folder,
                                                  std::uint64_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Remounts with more room; what the file system holds stays.
    void grow(std::uint64_t bytes);

  private:
    explicit SmallFileSystem(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
};

// Caps the size of every file this process writes (RLIMIT_FSIZE, SIGXFSZ ignored): writes past
// the limit fail as they would on a full disk. The stand-in for a full file system where no
// tmpfs can be mounted.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    std::uint64_t old_soft_;
    void (*old_handler_)(int);
};

// Root passes every permission check. For the life of this object the calling thread does not:
// it loses CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER from its effective set (they
// stay permitted and come back at the end). Without those capabilities it does nothing.
class PermissionChecksForRoot {
  public:
    PermissionChecksForRoot();
    ~PermissionChecksForRoot();
    PermissionChecksForRoot(const PermissionChecksForRoot&) = delete;
    PermissionChecksForRoot& operator=(const PermissionChecksForRoot&) = delete;

  private:
    bool changed_ = false;
    std::uint32_t saved_effective_[2] = {0, 0};
};

// A folder without write permission (mode 0555) for the life of the object, also for root in
// the calling thread.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  private:
    std::filesystem::path folder_;
    std::filesystem::perms old_perms_;
    PermissionChecksForRoot checks_;
};

// Another process that holds a file open for writing until the object goes away.
class HeldOpenFile {
  public:
    explicit HeldOpenFile(const std::filesystem::path& file);
    ~HeldOpenFile();
    HeldOpenFile(const HeldOpenFile&) = delete;
    HeldOpenFile& operator=(const HeldOpenFile&) = delete;

  private:
    pid_t pid_ = -1;
};

// Whether two paths lie on different file systems (a rename between them cannot work).
bool on_different_devices(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace quibex::test
