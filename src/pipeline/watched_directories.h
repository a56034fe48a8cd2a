#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quibex {

// The watched directories below a base path: "FTPS/Out/<name>" for every source name, then
// every folder directly in "Upload Folders". A base path named "FTPS" (any case) is stepped
// up from. Creates the standard folders.
std::vector<std::filesystem::path> get_upload_directories(const std::filesystem::path& base_path,
                                                          const std::string& source_dirs);

}  // namespace quibex
