#include "ui/rounded_button_size.h"

#include <algorithm>
#include <cstddef>

namespace quibex {

namespace {

std::size_t code_points(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

}  // namespace

double rounded_button_width(std::string_view label) {
    const std::size_t characters = code_points(label);
    const double estimate = 7.5 * static_cast<double>(characters);
    if (characters > 12)
        return std::max(130.0, 2 * 14 + estimate + 25);
    return std::max(100.0, 2 * 14 + estimate + 20);
}

}  // namespace quibex
