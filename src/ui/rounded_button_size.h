#pragma once

#include <string_view>

namespace quibex {

inline constexpr int ROUNDED_BUTTON_HEIGHT = 2 * 8 + 16;

// The width of a rounded button for its label: 7.5 px per character (a character is a code
// point, so that "ü" counts once), 14 px of padding on each side plus 20 px of slack, at
// least 100 px; a label of more than 12 characters gets 25 px of slack and at least 130 px.
double rounded_button_width(std::string_view label);

}  // namespace quibex
