#pragma once

#include <cstdint>
#include <optional>

namespace quibex::platform {

// The 48-bit hardware address the system uses as a time-based UUID node: a real network
// adapter's address. Nothing when the machine has none; throws when asking fails.
std::optional<std::uint64_t> hardware_node();

}  // namespace quibex::platform
