#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace quibex {

// A picture that cannot be read, scaled or written.
class ImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Straight (not premultiplied) 8-bit RGBA pixels, rows top to bottom, 4 bytes per pixel.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    // A picture of the given size filled with one colour.
    static RgbaImage filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                            std::uint8_t a);
};

// The tray's stand-in for a picture that is missing or broken: 32 x 32 opaque mid grey.
RgbaImage fallback_icon_image();

// Resamples to exactly width x height (the aspect ratio is not kept). Colours are filtered in
// linear light and weighted by alpha, so transparent edges do not turn dark.
RgbaImage scale_image(const RgbaImage& image, int width, int height);

}  // namespace quibex
