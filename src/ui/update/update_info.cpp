/*
 * Turns a JSON update record into an UpdateInfo, and lists a record's keys for the log. A field
 * that is absent or of the wrong type leaves its default, and fields with several possible keys
 * take the first usable one. A pending update held in memory is first rebuilt as such a record and
 * sent through the same reader, so both routes share one set of fallback rules.
 */
#include "ui/update/update_info.h"

#include <initializer_list>

namespace quibex {

namespace {

using nlohmann::json;

// The first of `keys` that holds a non-empty text.
std::optional<std::string> first_text(const json& record, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto it = record.find(key);
        // An empty text is passed over like a missing key: {"checksum": "", "hashSha256": "ab"}
        // yields "ab".
        if (it != record.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            return it->get<std::string>();
    }
    return std::nullopt;
}

}  // namespace

UpdateInfo read_update_info(const json& record) {
    if (!record.is_object())
        throw std::invalid_argument("update info is not a JSON object");
    UpdateInfo info;
    if (const auto it = record.find("version"); it != record.end() && it->is_string())
        info.version = it->get<std::string>();
    if (const auto it = record.find("isCritical"); it != record.end() && it->is_boolean())
        info.is_critical = it->get<bool>();
    info.release_notes = first_text(record, {"changelog", "releaseNotes"}).value_or("");
    info.source = first_text(record, {"downloadUrl", "installer", "filename"}).value_or("");
    info.checksum = first_text(record, {"checksum", "hashSha256"});
    return info;
}

UpdateInfo update_info_from(const PendingUpdate& update) {
    // Each inner pair starts with a string, so this brace list becomes a JSON object and not an
    // array, which read_update_info would refuse.
    json record{{"version", update.version}, {"downloadUrl", update.download_url}};
    if (update.checksum)
        record["checksum"] = *update.checksum;
    if (update.hash_sha256)
        record["hashSha256"] = *update.hash_sha256;
    return read_update_info(record);
}

std::string update_info_keys(const nlohmann::ordered_json& record) {
    std::string text = "[";
    if (record.is_object()) {
        bool first = true;
        for (const auto& [key, value] : record.items()) {
            text += (first ? "'" : ", '") + key + "'";
            first = false;
        }
    }
    return text + "]";
}

}  // namespace quibex
