#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/exclusive_file.h"

namespace quibex {

// At most one tray application per user: a lock file holding the owner's process id. A file
// left by an owner that no longer runs is recognised by its id and taken over.
class SingleInstance {
  public:
    // `lock_dir` decides the folder of the lock file; by default the folder of user.ini, then
    // the program's folder, then the temp folder.
    explicit SingleInstance(std::string app_name = "VorselQuibex",
                            std::function<std::filesystem::path()> lock_dir = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool acquire();
    void release();
    const std::filesystem::path& lock_path() const { return lock_path_; }

  private:
    std::filesystem::path decide_lock_path();
    bool create_and_write();

    std::string app_name_;
    std::function<std::filesystem::path()> lock_dir_;
    std::filesystem::path lock_path_;
    ExclusiveFile lock_file_;
};

}  // namespace quibex
