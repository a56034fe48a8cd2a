#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace quibex {

// A file this process holds an operating-system lock on (flock on Linux, a write handle that
// shares no writing on Windows). The lock ends with the process, however it ends: a crash, a
// kill or a lost session leaves at most a file that the next process locks again. What the
// file holds is only information for a person who looks at it.
class LockedFile {
  public:
    enum class Outcome { Locked, HeldElsewhere, Failed };

    LockedFile() = default;
    ~LockedFile() { release(); }
    LockedFile(LockedFile&& other) noexcept { *this = std::move(other); }
    LockedFile& operator=(LockedFile&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = other.handle_;
            path_ = std::move(other.path_);
            other.handle_ = -1;
        }
        return *this;
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens or creates `path` and takes the lock without waiting; `ec` says why on Failed.
    Outcome lock(const std::filesystem::path& path, std::error_code& ec);
    // Replaces the file's content.
    bool write_info(const std::string& text);
    // Removes the file and gives the lock up.
    void release();
    bool is_locked() const { return handle_ != -1; }

  private:
    std::intptr_t handle_ = -1;
    std::filesystem::path path_;
};

}  // namespace quibex
