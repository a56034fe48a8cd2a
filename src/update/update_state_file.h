#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>

namespace quibex {

inline constexpr const char* UPDATE_STATE_FILE_NAME = "update-state.json";

// "update-state.json": one JSON object shared by the tray application and the update window
// process. Writers hold the lock file "update-state.json.lock" and end in an atomic replace,
// so readers need no lock and always see a whole file.
class UpdateStateFile {
  public:
    explicit UpdateStateFile(std::filesystem::path path,
                             std::chrono::milliseconds lock_timeout = std::chrono::seconds(5));

    // The state; an empty object when the file does not exist. Throws UpdateError
    // "Invalid update state" for content that is not a JSON object, and the read or parse
    // error for an unreadable file or malformed JSON.
    nlohmann::json read() const;
    // Writes the given keys (an object) over the state and keeps every other key. A state
    // that cannot be read is started afresh. Throws UpdateError (lock_timeout) when the lock
    // stays taken, or the file error when the new state cannot be written.
    void merge(const nlohmann::json& values) const;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path lock_path() const;

  private:
    void replace_with(const std::string& content) const;

    std::filesystem::path path_;
    std::chrono::milliseconds lock_timeout_;
};

}  // namespace quibex
