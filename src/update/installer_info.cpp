/*
 * Turns an installer address into a pending-update record, or throws. The host part and then the
 * path are checked, and the version is cut out only after both pass. installer_file_name checks
 * nothing itself, so its argument should have passed installer_info first.
 */
#include "update/installer_info.h"

#include "common/strings.h"
#include "update/update_error.h"
#include "update/url_parts.h"
#include "update/version_key.h"

namespace quibex {

PendingUpdate installer_info(const std::string& url, std::string_view release_host) {
    const UrlParts parts = split_url(url);
    // Comparing the whole network location with the host name already refuses a port or
    // user information; the explicit tests keep that true for any configured host name.
    const bool on_release_host = parts.scheme == "https" && parts.netloc == release_host &&
                                 parts.netloc.find('@') == std::string::npos &&
                                 !netloc_has_port(parts.netloc) && parts.query.empty() &&
                                 parts.fragment.empty();
    if (!on_release_host) {
        throw UpdateError(UpdateErrorKind::invalid_data,
                          "The installer must use the Vorsel HTTPS download host");
    }

    const std::string& path = parts.path;
    const std::size_t fixed = INSTALLER_PATH_PREFIX.size() + INSTALLER_PATH_SUFFIX.size();
    // The size test comes first because the later offsets are unsigned subtractions that would
    // wrap on a short path. The fixed parts take 31 + 4 = 35 characters, so a 40-character path
    // ending in "v1.2.3.exe" leaves 5 for the version, "1.2.3".
    const bool name_matches =
        path.size() > fixed &&
        iequals(std::string_view(path).substr(0, INSTALLER_PATH_PREFIX.size()),
                INSTALLER_PATH_PREFIX) &&
        iequals(std::string_view(path).substr(path.size() - INSTALLER_PATH_SUFFIX.size()),
                INSTALLER_PATH_SUFFIX) &&
        is_version_text(
            std::string_view(path).substr(INSTALLER_PATH_PREFIX.size(), path.size() - fixed));
    if (!name_matches)
        throw UpdateError(UpdateErrorKind::invalid_data, "Invalid desktop installer filename");

    PendingUpdate info;
    info.version = path.substr(INSTALLER_PATH_PREFIX.size(), path.size() - fixed);
    // The key is dropped; if version_key throws for this text, no record is returned.
    version_key(info.version);
    info.download_url = url;
    return info;
}

std::string installer_file_name(const std::string& url) {
    const std::string path = split_url(url).path;
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
    return path.substr(path.rfind('/') + 1);
}

}  // namespace quibex
