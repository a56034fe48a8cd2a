#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "sha256_stream.h"

namespace quibex::devserver {

// A file part on its way to disk: written to a uniquely named temporary file in the incoming
// folder and hashed as it arrives. The temporary file is removed on destruction unless it was
// released after being moved to its final place, so an aborted upload leaves nothing behind.
class IncomingFile {
  public:
    // Throws when the temporary file cannot be created.
    explicit IncomingFile(const std::filesystem::path& incoming_dir);
    ~IncomingFile();
    IncomingFile(IncomingFile&& other) noexcept;
    IncomingFile& operator=(IncomingFile&&) = delete;
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;

    bool write(const char* data, std::size_t size);
    // Flushes and closes; the digest is known afterwards.
    bool close();

    const std::filesystem::path& path() const { return path_; }
    std::uint64_t size() const { return size_; }
    const std::string& sha256() const { return sha256_; }
    // The file now lives elsewhere; do not remove it.
    void release() { path_.clear(); }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    Sha256Stream digest_;
    std::string sha256_;
};

}  // namespace quibex::devserver
