#pragma once

#include <string>
#include <string_view>

namespace quibex {

// A companion file carries data for the document of the same name without it: "<document>.dx_".
// The pair travels together, so every name derived from one must keep the other's stem.
inline constexpr std::string_view COMPANION_SUFFIX = ".dx_";

// Whether the cleaned name marks a companion (".dx_" in any case).
bool is_companion_name(const std::string& filename);

}  // namespace quibex
