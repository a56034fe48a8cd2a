/*
 * Builds https addresses for a host; only connection_url shows a port.
 */
#include "update/release_host.h"

namespace quibex {

std::string ReleaseHost::manifest_url() const {
    return "https://" + name + std::string(MANIFEST_PATH);
}

std::string ReleaseHost::connection_url(std::string_view path) const {
    std::string url = "https://" + name;
    if (port != 443)
        url += ":" + std::to_string(port);
    return url + std::string(path);
}

}  // namespace quibex
