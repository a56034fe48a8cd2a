#pragma once

#include <filesystem>
#include <string>

namespace quibex::test {

// A fresh folder under the system temp directory, removed with everything in it on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Writes text to a file, creating parent folders.
void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);
// Sets the file's modification time to `seconds_ago` before now.
void age_file(const std::filesystem::path& path, int seconds_ago);

}  // namespace quibex::test

namespace quibex::test {

// Sets an environment variable for one scope and restores the old value afterwards.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    bool had_old_ = false;
    std::string old_;
};

}  // namespace quibex::test
