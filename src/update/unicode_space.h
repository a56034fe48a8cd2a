#pragma once

#include <cstddef>
#include <string_view>

namespace quibex {

// The length in bytes of the white-space character that starts at `pos` of UTF-8 text, or 0.
// White space is the Unicode set (ASCII controls 9-13 and 28-31, space, NEL, no-break space,
// the U+2000 block, line and paragraph separators and the other separators), so that an
// address in a manifest ends where any of them follows it.
std::size_t unicode_space_length(std::string_view text, std::size_t pos);

}  // namespace quibex
