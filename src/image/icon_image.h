#pragma once

#include <filesystem>

#include "image/rgba_image.h"

namespace quibex {

// The largest side a tray picture keeps; anything wider or taller is scaled to exactly this
// square.
inline constexpr int MAX_ICON_SIDE = 64;

// Decodes a PNG file into RGBA whatever its colour mode: palette, grey, grey with alpha and RGB
// pictures gain the missing channels; 16-bit channels are reduced to 8 bits.
// Throws ImageError with the reason when the file cannot be read or decoded.
RgbaImage decode_image_file(const std::filesystem::path& path);

// The picture of a tray icon: decoded, then scaled to 64 x 64 when wider or taller than 64 px.
// Never throws: a missing file logs "Icon path missing: <path>; using fallback", a broken one
// "Failed to load icon image '<path>': <error>", and both give fallback_icon_image().
RgbaImage load_icon_image(const std::filesystem::path& path);

}  // namespace quibex
