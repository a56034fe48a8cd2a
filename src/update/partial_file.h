#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace quibex {

// A download target written in chunks: created exclusively (an existing file is never
// opened, so nothing placed there beforehand can be appended to or followed as a link),
// readable by the current user only, closed before anyone else uses it. Every member throws
// std::filesystem::filesystem_error on failure.
class PartialFile {
  public:
    static PartialFile create(const std::filesystem::path& path);
    PartialFile(PartialFile&& other) noexcept;
    PartialFile& operator=(PartialFile&& other) noexcept;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    // Closes without reporting errors.
    ~PartialFile();

    void write(const char* data, std::size_t size);
    void close();

  private:
    PartialFile(std::filesystem::path path, std::intptr_t handle);
    void close_quietly() noexcept;

    std::filesystem::path path_;
    std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
};

}  // namespace quibex
