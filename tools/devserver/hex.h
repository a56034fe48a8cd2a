#pragma once

#include <cstddef>
#include <string>

namespace quibex::devserver {

// Lower-case hexadecimal text of a byte buffer.
std::string to_hex(const unsigned char* data, std::size_t size);

}  // namespace quibex::devserver
