/*
 * Maps a status name to its icon files, its theme icon name and whether it calls for the user. The
 * public functions all look the name up in one constant table, so a new status needs one more row
 * there and a higher array count.
 */
#include "ui/tray_status.h"

#include <array>
#include <string_view>

namespace quibex {

namespace {

struct StatusPicture {
    std::string_view status;
    std::string_view file;  // below resources/icons, without ".png"
    std::string_view theme_name;
    bool needs_user;
};

// The picture names do not always follow the status: "error" uses icon_install and
// vorsel-quibex-attention.
constexpr std::array<StatusPicture, 5> PICTURES{{
    {"idle", "icon_idle", "vorsel-quibex-idle", false},
    {"uploading", "icon_uploading", "vorsel-quibex-uploading", false},
    {"error", "icon_install", "vorsel-quibex-attention", true},
    {"waiting", "icon_waiting", "vorsel-quibex-waiting", false},
    {"signed_out", "icon_signed_out", "vorsel-quibex-signed-out", true},
}};

// The match is exact and case-sensitive. An unknown name gives null, which the callers turn into
// nullopt or false; any other result points into the constant table and stays valid.
const StatusPicture* find(const std::string& status) {
    for (const StatusPicture& picture : PICTURES)
        if (picture.status == status)
            return &picture;
    return nullptr;
}

}  // namespace

std::optional<std::string> tray_status_icon(const std::string& status) {
    if (const StatusPicture* picture = find(status))
        return std::string(picture->file) + ".png";
    return std::nullopt;
}

std::optional<std::string> tray_status_symbolic_icon(const std::string& status) {
    if (const StatusPicture* picture = find(status))
        return std::string(picture->file) + "_symbolic.png";
    return std::nullopt;
}

std::optional<std::string> tray_status_icon_name(const std::string& status) {
    if (const StatusPicture* picture = find(status))
        return std::string(picture->theme_name);
    return std::nullopt;
}

bool tray_status_needs_user(const std::string& status) {
    const StatusPicture* picture = find(status);
    return picture != nullptr && picture->needs_user;
}

}  // namespace quibex
