#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quibex {

// Fixed text fields of the notification area, in UTF-16 units without the terminating zero:
// the hover text, and the heading and body of a balloon.
inline constexpr std::size_t TOOLTIP_MAX_UTF16 = 127;
inline constexpr std::size_t BALLOON_TITLE_MAX_UTF16 = 63;
inline constexpr std::size_t BALLOON_TEXT_MAX_UTF16 = 255;

// How many UTF-16 units `utf8` becomes: two for a character beyond U+FFFF, one for any other,
// and one for each byte of a broken sequence (it turns into U+FFFD).
std::size_t utf16_length(std::string_view utf8);

// The longest start of `utf8` that fits into `max_units` UTF-16 units and ends on a character
// boundary: a character that needs a surrogate pair is kept whole or left out, never halved.
std::string cut_to_utf16(std::string_view utf8, std::size_t max_units);

}  // namespace quibex
