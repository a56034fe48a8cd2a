/*
 * Builds the window's texts by looking keys up through the translate callback with an English
 * fallback, and fills the version or the product name into those with a placeholder. The filling
 * reports a bad placeholder by returning nothing, and each caller then has its own substitute.
 * Status messages go the other way: the flow's English message is matched back to its key and then
 * translated.
 */
#include "ui/update/update_window_texts.h"

#include <utility>

#include "common/constants.h"

namespace quibex {

// One pass from left to right; `value` is appended without being scanned, so braces inside it stay
// as they are. With 1.2.0, "{{{}}}" becomes "{1.2.0}": "{{" gives a brace, "{}" the value, "}}"
// the closing brace.
std::optional<std::string> format_with_version(const std::string& text, const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            // Doubled braces have to be tested first, or the second one would be taken as part of
            // a field name.
            if (i + 1 < text.size() && text[i + 1] == '{') {
                out += '{';
                ++i;
                continue;
            }
            const std::size_t close = text.find('}', i);
            if (close == std::string::npos)
                return std::nullopt;
            const std::string field = text.substr(i + 1, close - i - 1);
            // Format specifications are refused too: "{0:>5}" has the field "0:>5".
            if (field != "" && field != "0")
                return std::nullopt;
            out += value;
            // The loop's own increment then steps past the closing brace.
            i = close;
        } else if (c == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return out;
}

std::string update_window_caption(const Translate& translate) {
    const std::string name(APP_NAME);
    if (auto filled = format_with_version(translate("update_window_title", "{} Update"), name);
        filled && filled->find(name) != std::string::npos)
        return *filled;
    // A translation that leaves the name out would hide whose update this is.
    return name + " Update";
}

std::string update_status_text(const Translate& translate, const std::string& message) {
    // The constants serve both as the text to match and as the fallback, so rewording one needs no
    // change here. Only the complete text matches: a message with a reason appended comes back
    // untranslated.
    static const std::pair<const char*, const char*> keys[] = {
        {update_status::DOWNLOAD_VERIFIED, "download_verified"},
        {update_status::DOWNLOAD_UNVERIFIED, "download_unverified"},
        {update_status::NO_CLIENT, "no_update_client"},
        {update_status::LAUNCHING, "launching_installer"},
        {update_status::INSTALLATION_ERROR, "installation_error"},
    };
    for (const auto& [text, key] : keys)
        if (message == text)
            return translate(key, text);
    return message;
}

std::string update_window_title(const Translate& translate, const UpdateInfo& info) {
    const std::string version = info.shown_version();
    if (info.is_critical) {
        const std::string text =
            translate("update_available_critical", "Version {0} (Critical) is available.");
        // A critical text that cannot be filled gives way to one without a version, while the
        // ordinary heading below is shown with its placeholder unfilled.
        if (auto filled = format_with_version(text, version))
            return *filled;
        return translate("critical_security_update", "Critical Security Update");
    }
    const std::string text = translate("update_available", "Update available: Version {}");
    // An empty translation counts as none: the window needs a heading.
    if (text.empty())
        return "Software Update Available";
    if (auto filled = format_with_version(text, version))
        return *filled;
    return text;
}

UpdateWindowTexts update_window_texts(const Translate& translate, const UpdateInfo& info,
                                      const std::string& running_version) {
    // Only the heading depends on is_critical. The warning, "Later" and "Close" texts are looked
    // up in either case, so the choice between them is not made here.
    UpdateWindowTexts t;
    t.window_title = update_window_caption(translate);
    t.title = update_window_title(translate, info);
    t.version_heading = translate("version_information", "Version Information");
    // The translation supplies the label alone; colon and version are added here, as in "Current:
    // 1.1.1".
    t.current_line = translate("current_version", "Current") + ": " + running_version;
    t.available_line = translate("available_version", "Available") + ": " + info.shown_version();
    t.warning_title =
        translate("critical_security_update_warning", "This is a critical security update");
    t.warning_text =
        translate("installation_strongly_recommended", "Installation is strongly recommended");
    t.notes_heading = translate("whats_new", "What's New");
    t.ready_status = translate("ready_to_download", "Ready to download");
    t.download_label = translate("download_update", "Download Update");
    t.install_label = translate("install_restart", "Install & Restart");
    t.later_label = translate("later", "Later");
    t.close_label = translate("update_close", "Close");
    t.failed_heading = translate("download_failed", "Download failed");
    t.try_again_label = translate("try_again", "Try Again");
    return t;
}

}  // namespace quibex
