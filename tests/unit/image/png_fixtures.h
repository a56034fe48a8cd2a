#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "image/rgba_image.h"

namespace quibex::test {

// Small PNG files written by the tests themselves, so that no binary fixture lives in the tree.

// An 8-bit PNG with `channels` of the picture's RGBA channels (1 grey, 2 grey + alpha, 3 RGB,
// 4 RGBA); for grey the red channel is taken.
void write_png(const std::filesystem::path& path, const RgbaImage& image, int channels = 4);

// An indexed-colour PNG: one palette index per pixel, rows top to bottom. `palette` holds RGBA
// entries; alpha other than 255 is written as the tRNS chunk.
void write_palette_png(const std::filesystem::path& path, int width, int height,
                       const std::vector<std::array<std::uint8_t, 4>>& palette,
                       const std::vector<std::uint8_t>& indices);

// The bytes of such a file, for tests that cut or damage them.
std::vector<std::uint8_t> png_bytes(const RgbaImage& image, int channels = 4);

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

}  // namespace quibex::test
