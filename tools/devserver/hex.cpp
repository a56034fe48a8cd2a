/*
 * Turns each byte into two digits, high half first, so 0x0a becomes "0a"; the bytes are unsigned,
 * which keeps the table index within 0 to 15.
 */
#include "hex.h"

namespace quibex::devserver {

std::string to_hex(const unsigned char* data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}

}  // namespace quibex::devserver
