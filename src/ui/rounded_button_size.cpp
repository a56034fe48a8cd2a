/*
 * Estimates a button's width from the length of its label, without measuring a font.
 */
#include "ui/rounded_button_size.h"

#include <algorithm>
#include <cstddef>

#include "common/strings.h"

namespace quibex {

double rounded_button_width(std::string_view label) {
    const std::size_t characters = utf8_length(label);
    const double estimate = 7.5 * static_cast<double>(characters);
    if (characters > 12)
        return std::max(130.0, 2 * 14 + estimate + 25);
    // Six characters come to 28 + 45 + 20 = 93 and are raised to 100; seven give 100.5.
    return std::max(100.0, 2 * 14 + estimate + 20);
}

}  // namespace quibex
