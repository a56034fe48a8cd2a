#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace quibex {

// An exclusive inter-process lock on a lock file (created when missing). The lock belongs to
// the open file, so it vanishes with the process that held it: a crash never leaves it stuck.
class InterProcessFileLock {
  public:
    explicit InterProcessFileLock(std::filesystem::path path);
    ~InterProcessFileLock();
    InterProcessFileLock(const InterProcessFileLock&) = delete;
    InterProcessFileLock& operator=(const InterProcessFileLock&) = delete;

    // Waits up to `timeout` for the lock; false when it stayed taken or the file cannot be opened.
    bool try_lock_for(std::chrono::milliseconds timeout);
    void unlock();
    bool locked() const { return locked_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    bool locked_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Writes `content` to a temporary file beside `target` and renames it over `target` in one
// step, so readers see the old or the new file, never a torn one. `durable` also flushes the
// data to disk first (configuration); small records that can be rebuilt skip that cost.
// Throws std::filesystem::filesystem_error on failure; the temporary file is removed.
void write_file_atomically(const std::filesystem::path& target, const std::string& content,
                           bool durable = true);

// Renames `from` over `to`, replacing an existing `to` atomically.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Appends `text` to the end of `path` (created when missing; on Linux readable by the owner
// only) in one write where the system allows. `durable` also flushes it to the disk before
// returning, so it survives a power loss that follows at once; without, it survives the process
// only. Throws std::filesystem::filesystem_error when the text cannot be written in full.
void append_to_file(const std::filesystem::path& path, const std::string& text,
                    bool durable = true);

}  // namespace quibex
