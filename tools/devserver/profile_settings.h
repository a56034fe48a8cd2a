#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>

namespace quibex::devserver {

// The profile file the service hands out and the time stamp that announces its version.
class ProfileSettings {
  public:
    // The time stamp is kept as JSON: clients must cope with a text or a number.
    nlohmann::json timestamp() const;
    std::string content() const;
    void set(std::optional<nlohmann::json> timestamp, std::optional<std::string> content);

  private:
    mutable std::mutex mutex_;
    nlohmann::json timestamp_ = "2024-01-01T00:00:00";
    std::string content_ =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Profiles version=\"1\" />\n";
};

}  // namespace quibex::devserver
