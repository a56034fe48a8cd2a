#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/update/update_info.h"

namespace quibex {

// Looks a text up by key, with the English fallback (a localizer's translate, or a stand-in
// that always answers the fallback).
using Translate = std::function<std::string(const std::string& key, const std::string& fallback)>;

// Fills "{}" and "{0}" with `value` ("{{" and "}}" are single braces). Nothing when the text
// asks for anything else ("{1}", "{name}", a lone brace): a faulty translation must not throw
// or show a half-filled text.
std::optional<std::string> format_with_version(const std::string& text, const std::string& value);

// Every text the update window shows, looked up once when it is built.
struct UpdateWindowTexts {
    std::string window_title;
    std::string title;
    std::string version_heading;
    std::string current_line;    // "Current: 1.1.1"
    std::string available_line;  // "Available: 1.2.0"
    std::string warning_title;
    std::string warning_text;
    std::string notes_heading;
    std::string ready_status;
    std::string download_label;
    std::string install_label;
    std::string later_label;
    std::string close_label;      // the critical update's way out: it has no "Later"
    std::string failed_heading;   // above the reason of a failed download
    std::string try_again_label;  // the Download button after a failed download
};

// The window's title: "update_window_title" filled with the product's name, so that the task bar
// and the window switcher say whose update it is.
std::string update_window_caption(const Translate& translate);

// The heading: "update_available" (or, critical, "update_available_critical") filled with the
// version; a text that cannot be filled is shown as it is (critical: "critical_security_update").
std::string update_window_title(const Translate& translate, const UpdateInfo& info);

UpdateWindowTexts update_window_texts(const Translate& translate, const UpdateInfo& info,
                                      const std::string& running_version);

// The texts of the download and install flow.
namespace update_status {
inline constexpr const char* DOWNLOAD_VERIFIED = "Download verified - ready to install";
inline constexpr const char* DOWNLOAD_UNVERIFIED = "Unable to download and verify the update";
inline constexpr const char* NO_CLIENT = "No update client available";
inline constexpr const char* LAUNCHING = "Launching installer...";
inline constexpr const char* INSTALLATION_ERROR = "Installation Error";
}  // namespace update_status

// One of the texts above in the window's language (the English above is the fallback); any
// other message, such as a client's own reason for a failure, as it came.
std::string update_status_text(const Translate& translate, const std::string& message);

}  // namespace quibex
