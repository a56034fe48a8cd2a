#pragma once

#include <cstddef>
#include <string>

namespace quibex {

// The longest file name the file systems we run on accept, in UTF-8 bytes (Windows counts
// UTF-16 units, never more than the UTF-8 bytes of the same name).
inline constexpr std::size_t MAX_NAME_BYTES = 255;

// `name` when it has at most `max_bytes` bytes. Otherwise its stem is cut (at a character
// boundary) and tagged with a digest of the whole name, and a short last extension is kept:
// the same name always gives the same result, and two long names that share their start do
// not meet.
std::string fit_name(const std::string& name, std::size_t max_bytes = MAX_NAME_BYTES);

// The first `max_bytes` bytes of `text`, never splitting a UTF-8 sequence.
std::string utf8_prefix(const std::string& text, std::size_t max_bytes);

}  // namespace quibex
