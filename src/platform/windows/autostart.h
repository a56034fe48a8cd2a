#pragma once

#include <filesystem>
#include <optional>

namespace quibex::autostart {

// The Run-key value "Vorsel Quibex" under HKEY_CURRENT_USER.
bool is_enabled();
bool install_autostart(const std::optional<std::filesystem::path>& executable = std::nullopt);
bool remove_autostart();

}  // namespace quibex::autostart
