#pragma once

#include <optional>
#include <string>

namespace quibex {

// The picture of a tray status ("idle", "uploading", "error"); nothing for any other name, which
// leaves the picture as it is.
std::optional<std::string> tray_status_icon(const std::string& status);

}  // namespace quibex
