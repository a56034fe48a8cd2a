#pragma once

#include <filesystem>
#include <string>

namespace quibex {

class ConfigStore;

// The folder below which the menu's locations lie: the base path, or its parent when that ends
// in a folder named "FTPS".
std::filesystem::path upload_root(const ConfigStore& config);

// The folder a menu entry opens: "upload", "backup", "failed", "unsupported", "receipts" or
// "ftps".
std::filesystem::path location_folder(const ConfigStore& config, const std::string& location);

}  // namespace quibex
