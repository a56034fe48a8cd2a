/*
 * Builds the suffix from std::random_device, four hex digits from each of four draws.
 */
#include "update/random_suffix.h"

#include <random>

namespace quibex {

std::string random_suffix() {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device source;
    std::string out;
    for (int i = 0; i < 4; ++i) {
        // Only the low 16 bits are used, the least an unsigned int must hold.
        auto bits = source();
        for (int j = 0; j < 4; ++j) {
            out += digits[bits & 0xFU];
            bits >>= 4;
        }
    }
    return out;
}

}  // namespace quibex
