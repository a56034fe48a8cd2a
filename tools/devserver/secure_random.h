#pragma once

#include <cstddef>
#include <string>

namespace quibex::devserver {

// Hex text of `bytes` bytes from the OpenSSL generator; throws when the generator fails.
// Tokens come from here, so never replace it with a seeded PRNG.
std::string random_hex(std::size_t bytes);

// A random version-4 UUID in lower case, the form of activation identifiers.
std::string random_guid();

}  // namespace quibex::devserver
