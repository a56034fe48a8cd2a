#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace quibex {

// The record staging writes beside each staged file: "<name>.metadata", one JSON object.
struct StagingRecord {
    std::string original_path;
    std::string staged_at;
    // Set once the service acknowledged the file: from then on it is backed up, never sent again.
    bool delivered = false;
};

// "<name>.metadata" beside the file; for a name too long for that, a shortened name that still
// ends in ".metadata". Only the file leads to its record: a record's name need not name its file.
std::filesystem::path staging_record_path(const std::filesystem::path& staged_file);

// The record at `path` when the file has our record's shape (a small JSON object with exactly
// our keys); nothing for anything else, so a user's own "x.metadata" is never taken for one.
std::optional<StagingRecord> read_staging_record(const std::filesystem::path& path);

// Replaces the record atomically. Throws std::filesystem::filesystem_error.
void write_staging_record(const std::filesystem::path& path, const StagingRecord& record);

// Whether `name` has the shape of the temporary file of an atomic write (".<name>.tmp-<digits>").
bool is_atomic_write_leftover(const std::string& name);

}  // namespace quibex
