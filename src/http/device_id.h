#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quibex {

// 64 hex digits: SHA-256 of the decimal text of the machine's 48-bit node number; a random
// node drawn once per process when there is no adapter; the host name's digest on error.
// Worked out once per process.
std::string get_device_id();

// The identifier for a given node (exposed for tests).
std::string device_id_for_node(std::uint64_t node);

}  // namespace quibex
