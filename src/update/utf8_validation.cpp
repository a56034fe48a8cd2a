/*
 * Checks UTF-8 in one pass: the lead byte fixes the sequence length and the range of the second
 * byte, and later bytes need only be continuations.
 */
#include "update/utf8_validation.h"

namespace quibex {

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const auto continuation = [&](std::size_t k) { return k < n && (at(k) & 0xC0U) == 0x80U; };
    while (i < n) {
        const unsigned b = at(i);
        if (b < 0x80) {
            i += 1;
            continue;
        }
        std::size_t length = 0;
        unsigned low = 0x80;   // bounds of the second byte, which rule out overlong forms,
        unsigned high = 0xBF;  // surrogates and code points above U+10FFFF
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            // After E0, a second byte below A0 would encode a value that fits in two bytes; after
            // ED, one above 9F would be a surrogate, as in ED A0 80.
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            // Stray continuation bytes, C0 and C1 (always overlong) and F5 upwards end here.
            return false;
        }
        // The length test comes first, as `at` does no bounds check of its own.
        if (i + 1 >= n || at(i + 1) < low || at(i + 1) > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (!continuation(i + k))
                return false;
        }
        i += length;
    }
    return true;
}

}  // namespace quibex
