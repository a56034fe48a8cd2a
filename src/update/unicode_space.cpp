/*
 * Recognises one white-space character by matching its UTF-8 bytes directly, without decoding a
 * code point.
 */
#include "update/unicode_space.h"

namespace quibex {

std::size_t unicode_space_length(std::string_view text, std::size_t pos) {
    if (pos >= text.size())
        return 0;
    // Reads past the end give 0, which matches none of the later bytes, so a sequence cut off by
    // the end of the text returns 0.
    const auto byte = [&](std::size_t i) {
        return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0U;
    };
    const unsigned b0 = byte(0);
    if ((b0 >= 0x09 && b0 <= 0x0D) || (b0 >= 0x1C && b0 <= 0x20))
        return 1;
    if (b0 == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0))  // U+0085, U+00A0
        return 2;
    if (b0 == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80)  // U+1680
        return 3;
    if (b0 == 0xE2 && byte(1) == 0x80) {
        // The third byte carries the low six bits: 0x8A is U+200A, while 0x8B, U+200B, is not a
        // space.
        const unsigned b2 = byte(2);
        // U+2000..U+200A, U+2028, U+2029, U+202F
        if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)
            return 3;
    }
    if (b0 == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F)  // U+205F
        return 3;
    if (b0 == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80)  // U+3000
        return 3;
    return 0;
}

}  // namespace quibex
