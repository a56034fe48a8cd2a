/*
 * Converts update records to and from JSON, where an absent digest and a null one both read back
 * as nullopt.
 */
#include "update/pending_update.h"

namespace quibex {

namespace {

// A key holding anything but text or null makes get throw, so a malformed digest is an error and
// not taken as absent.
std::optional<std::string> optional_text(const nlohmann::json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

void to_json(nlohmann::json& json, const PendingUpdate& update) {
    json = {{"version", update.version}, {"downloadUrl", update.download_url}};
    if (update.checksum)
        json["checksum"] = *update.checksum;
    if (update.hash_sha256)
        json["hashSha256"] = *update.hash_sha256;
}

void from_json(const nlohmann::json& json, PendingUpdate& update) {
    update.version = json.at("version").get<std::string>();
    update.download_url = json.at("downloadUrl").get<std::string>();
    update.checksum = optional_text(json, "checksum");
    update.hash_sha256 = optional_text(json, "hashSha256");
}

}  // namespace quibex
