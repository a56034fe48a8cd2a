#include "pipeline/staging_record.h"

#include <fstream>
#include <iterator>
#include <regex>

#include "common/path_text.h"
#include "common/py_json.h"
#include "pipeline/name_fit.h"
#include "platform/file_lock.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

// Ours are a few hundred bytes; a larger file is someone's document.
constexpr std::uintmax_t kMaxRecordBytes = 64 * 1024;
// The atomic write puts "." before the record's name and ".tmp-" and up to ten digits after it;
// that name must fit as well.
constexpr std::size_t kMaxRecordName = MAX_NAME_BYTES - 16;

}  // namespace

fs::path staging_record_path(const fs::path& staged_file) {
    const std::string name = path_utf8(staged_file.filename()) + ".metadata";
    // Appended to the path itself: a detour through string() loses non-ASCII letters on Windows.
    if (name.size() <= kMaxRecordName)
        return fs::path(staged_file) += ".metadata";
    // A long name gets a shortened record name, still ending in ".metadata" and derived from
    // the file's name alone, so the record is found from the file and never the other way.
    return staged_file.parent_path() / utf8_path(fit_name(name, kMaxRecordName));
}

std::optional<StagingRecord> read_staging_record(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxRecordBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    StagingRecord record;
    for (const auto& [key, value] : json.items()) {
        if (key == "original_path" && value.is_string()) {
            record.original_path = value.get<std::string>();
        } else if (key == "staged_at" && value.is_string()) {
            record.staged_at = value.get<std::string>();
        } else if (key == "delivered" && value.is_boolean()) {
            record.delivered = value.get<bool>();
        } else {
            return std::nullopt;
        }
    }
    if (!json.contains("original_path"))
        return std::nullopt;
    return record;
}

void write_staging_record(const fs::path& path, const StagingRecord& record) {
    nlohmann::ordered_json json;
    json["original_path"] = record.original_path;
    json["staged_at"] = record.staged_at;
    if (record.delivered)
        json["delivered"] = true;
    write_file_atomically(path, dump_record(json), false);
}

bool is_atomic_write_leftover(const std::string& name) {
    static const std::regex pattern(R"(\..+\.tmp-[0-9]+)");
    return std::regex_match(name, pattern);
}

}  // namespace quibex
