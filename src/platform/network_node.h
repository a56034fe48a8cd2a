#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quibex::platform {

// The 48-bit hardware address the system uses as a time-based UUID node: a real network
// adapter's address. Nothing when the machine has none; throws when asking fails.
std::optional<std::uint64_t> hardware_node();

// The computer's network host name; "localhost" when the system cannot tell.
std::string host_name();

}  // namespace quibex::platform
