#pragma once

#include <string>
#include <string_view>

#include "update/pending_update.h"
#include "update/release_settings.h"

namespace quibex {

inline constexpr std::string_view INSTALLER_PATH_PREFIX = "/software/Vorsel-Quibex-Setup-v";
inline constexpr std::string_view INSTALLER_PATH_SUFFIX = ".exe";

// The pending-update record for an installer address. The address must be
// "https://<release_host>/software/Vorsel-Quibex-Setup-v<version>.exe" (path in any letter
// case), with no port, user information, query or fragment. Throws UpdateError with
// "The installer must use the Vorsel HTTPS download host" or "Invalid desktop installer
// filename". The version is taken from the address as written; the address is kept unchanged.
PendingUpdate installer_info(const std::string& url, std::string_view release_host = RELEASE_HOST);

// The last segment of an installer address's path: the installer's file name.
std::string installer_file_name(const std::string& url);

}  // namespace quibex
