#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

#include "update/pending_update.h"

namespace quibex {

// The fields of an update info record that the update window uses. The record comes from a
// file in the temporary folder, so every field is read defensively: a field of the wrong type
// counts as missing (a "version" of 12 is no more trustworthy than none).
struct UpdateInfo {
    std::optional<std::string> version;  // missing: shown as "Unknown"
    bool is_critical = false;
    std::string release_notes;  // "changelog", else "releaseNotes"; empty: no notes section
    std::string source;         // "downloadUrl", else "installer", else "filename"; may be empty
    std::optional<std::string> checksum;  // "checksum", else "hashSha256"

    std::string shown_version() const { return version ? *version : "Unknown"; }
};

// Throws std::invalid_argument "update info is not a JSON object" for anything but an object.
UpdateInfo read_update_info(const nlohmann::json& record);

// The record the tray application holds, as the window reads it from an info file.
UpdateInfo update_info_from(const PendingUpdate& update);

// The top-level keys in the file's order, as "['a', 'b']", for the log.
std::string update_info_keys(const nlohmann::ordered_json& record);

}  // namespace quibex
