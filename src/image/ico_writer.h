#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "image/rgba_image.h"

namespace quibex {

// The sizes of the window icon file: the small and the big icon of a window at 100 % to 200 %.
inline constexpr int ICO_SIZES[] = {16, 32, 48, 64};

// An ICO file holding each picture as a 32-bit BMP entry (colour with alpha, plus the
// transparency mask older readers use), in the order given. Sides from 1 to 256 px.
// Throws ImageError for an empty list, a bad size or pixels that do not match their size.
std::vector<std::uint8_t> encode_ico(const std::vector<RgbaImage>& entries);

// Writes `image` as an ICO with 16, 32, 48 and 64 px entries, each scaled from it.
// Throws ImageError when the picture cannot be scaled or the file cannot be written.
void write_ico(const std::filesystem::path& path, const RgbaImage& image);

// Writes the given pictures, one entry each (for icons drawn separately for every size).
void write_ico(const std::filesystem::path& path, const std::vector<RgbaImage>& entries);

}  // namespace quibex
