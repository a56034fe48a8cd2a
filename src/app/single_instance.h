#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/locked_file.h"

namespace quibex {

// At most one tray application per user: an operating-system lock on a file in the user's
// configuration folder. The lock goes with its process, however that ends, so a crashed or
// killed owner never blocks the next start, whatever process ids are alive. The file holds the
// owner's process id for a person who looks; nothing reads it to decide.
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
    // After acquire: a later start's tell_owner calls `on_second_start` on a thread of its own.
    void listen(std::function<void()> on_second_start);
    // After a refused acquire: tells the owner it was started again; false when none listens.
    bool tell_owner();
    const std::filesystem::path& lock_path() const { return lock_path_; }

  private:
    std::filesystem::path decide_lock_path();
    std::string instance_name() const;

    std::string app_name_;
    std::function<std::filesystem::path()> lock_dir_;
    std::filesystem::path lock_path_;
    LockedFile lock_file_;
};

}  // namespace quibex
