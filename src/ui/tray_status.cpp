#include "ui/tray_status.h"

namespace quibex {

std::optional<std::string> tray_status_icon(const std::string& status) {
    if (status == "idle")
        return "icon_idle.png";
    if (status == "uploading")
        return "icon_uploading.png";
    if (status == "error")
        return "icon_install.png";
    return std::nullopt;
}

}  // namespace quibex
