#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace quibex {

// A file this process created itself and keeps open. Creation fails when the file exists.
class ExclusiveFile {
  public:
    ExclusiveFile() = default;
    ~ExclusiveFile() { close(); }
    ExclusiveFile(ExclusiveFile&& other) noexcept { *this = std::move(other); }
    ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Creates the file; `ec` is set (EEXIST / ERROR_FILE_EXISTS included) when it cannot.
    static ExclusiveFile create(const std::filesystem::path& path, std::error_code& ec);
    // Writes all of `text` and flushes it to the file system.
    bool write_all(const std::string& text);
    void close();
    bool is_open() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace quibex
