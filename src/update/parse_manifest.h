#pragma once

#include <string>
#include <string_view>

#include "update/pending_update.h"
#include "update/release_settings.h"

namespace quibex {

inline constexpr std::string_view MANIFEST_LABEL = "Quibex_Windows";

// The pending-update record of this program's entry in a release manifest (UTF-8 text).
// Lines of other products are ignored. Exactly one "Quibex_Windows:" label line (any case,
// white space allowed around it) must exist and carry an "https://" address, which may also
// stand on a following line; otherwise throws UpdateError "The update list must contain
// exactly one Quibex_Windows entry". The address then goes through installer_info.
PendingUpdate parse_manifest(std::string_view text, std::string_view release_host = RELEASE_HOST);

}  // namespace quibex
