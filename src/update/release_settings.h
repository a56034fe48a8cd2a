#pragma once

#include <string_view>

// Both values are deployment settings: CMake cache variables of the root CMakeLists.txt that
// reach the code as compile definitions of quibex_core. Nothing else may spell them out.
#ifndef QUIBEX_RELEASE_HOST
#error "QUIBEX_RELEASE_HOST must name the release download host"
#endif
#ifndef QUIBEX_TRUSTED_SIGNER_THUMBPRINT
#error "QUIBEX_TRUSTED_SIGNER_THUMBPRINT must hold the trusted installer signer's thumbprint"
#endif

namespace quibex {

// Host name of the release download host: the manifest lives there and every installer
// address must name exactly this host (no port, no user information).
inline constexpr std::string_view RELEASE_HOST = QUIBEX_RELEASE_HOST;

// SHA-1 thumbprint (40 hex digits) of the certificate that signs release installers.
inline constexpr std::string_view TRUSTED_SIGNER_THUMBPRINT = QUIBEX_TRUSTED_SIGNER_THUMBPRINT;

}  // namespace quibex
