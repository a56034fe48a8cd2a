#pragma once

#include <cstdint>

namespace quibex {

// The number in the name of an atomic write's temporary file (".<name>.tmp-<number>") and of an
// upload run's journal: random, so that writers in several processes rarely meet, and cheap,
// since every staging record goes through one.
std::uint32_t temporary_name_number();

}  // namespace quibex
