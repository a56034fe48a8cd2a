#pragma once

#include <optional>
#include <string>

namespace quibex {

// The picture of a tray status: "idle", "uploading", "error" (needs attention), "waiting" (for
// the service) and "signed_out"; nothing for any other name, which leaves the picture as it is.
std::optional<std::string> tray_status_icon(const std::string& status);

// The same picture in one colour, for panels that draw their icons so.
std::optional<std::string> tray_status_symbolic_icon(const std::string& status);

// The picture's name in the desktop's icon theme ("vorsel-quibex-idle"); a panel that wants
// one colour asks the theme for the name with "-symbolic" added.
std::optional<std::string> tray_status_icon_name(const std::string& status);

// Whether the status waits for the user (a failure to look at, a sign-in), so that a panel
// may draw the icon so that it catches the eye.
bool tray_status_needs_user(const std::string& status);

}  // namespace quibex
