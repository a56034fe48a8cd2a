#include "common/utf16_cut.h"

#include <cstdint>

namespace quibex {

namespace {

struct Character {
    std::size_t bytes;  // UTF-8 bytes it takes in the text
    std::size_t units;  // UTF-16 units it becomes
};

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The character at the start of `text` (not empty). A byte that does not start a complete,
// well-formed sequence counts alone, as the converter turns it into one U+FFFD.
Character next_character(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 1 || text.size() < length)
        return {1, 1};
    for (std::size_t i = 1; i < length; ++i)
        if (!is_continuation(static_cast<unsigned char>(text[i])))
            return {1, 1};
    const auto second = static_cast<unsigned char>(text[1]);
    // Overlong forms, UTF-16 surrogates written as UTF-8 and values above U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return {1, 1};
    return {length, length == 4 ? std::size_t{2} : std::size_t{1}};
}

}  // namespace

std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    while (!utf8.empty()) {
        const Character c = next_character(utf8);
        units += c.units;
        utf8.remove_prefix(c.bytes);
    }
    return units;
}

std::string cut_to_utf16(std::string_view utf8, std::size_t max_units) {
    std::size_t units = 0;
    std::size_t bytes = 0;
    while (bytes < utf8.size()) {
        const Character c = next_character(utf8.substr(bytes));
        if (units + c.units > max_units)
            break;
        units += c.units;
        bytes += c.bytes;
    }
    return std::string(utf8.substr(0, bytes));
}

}  // namespace quibex
