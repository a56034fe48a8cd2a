#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quibex {

// The record that names an available installer. It travels as JSON ("version",
// "downloadUrl") through the update state and the update info file.
struct PendingUpdate {
    // The version as it stands in the installer's file name, e.g. "1.2.0" or "1.2.0-RC1".
    std::string version;
    // The installer address exactly as it stood in the manifest.
    std::string download_url;
    // Digests a record may carry from elsewhere ("checksum", "hashSha256"); the manifest has
    // none. download_installer checks the file against them.
    std::optional<std::string> checksum = std::nullopt;
    std::optional<std::string> hash_sha256 = std::nullopt;

    bool operator==(const PendingUpdate&) const = default;
};

// The digest keys appear only when set. Reading fails (nlohmann::json::exception) when
// "version" or "downloadUrl" is missing or not text.
void to_json(nlohmann::json& json, const PendingUpdate& update);
void from_json(const nlohmann::json& json, PendingUpdate& update);

}  // namespace quibex
