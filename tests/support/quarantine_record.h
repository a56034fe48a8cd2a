#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace quibex::test {

// The metadata.json record of the quarantined file of that name below `failed_root` (the upload
// root's System/Failed), or null when there is none.
nlohmann::json quarantine_record(const std::filesystem::path& failed_root,
                                 const std::string& filename);

}  // namespace quibex::test
