/*
 * Creates and resizes the RGBA pictures that the icon code passes around. Both functions that take
 * a size reject sides below 1 with ImageError, and a picture they return holds width * height * 4
 * bytes.
 */
#include "image/rgba_image.h"

#include <stb/stb_image_resize.h>

#include <string>

namespace quibex {

RgbaImage RgbaImage::filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                            std::uint8_t a) {
    if (width <= 0 || height <= 0)
        throw ImageError("invalid picture size " + std::to_string(width) + "x" +
                         std::to_string(height));
    RgbaImage image{width, height, {}};
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {r, g, b, a});
    return image;
}

RgbaImage fallback_icon_image() {
    return RgbaImage::filled(32, 32, 128, 128, 128, 255);
}

RgbaImage scale_image(const RgbaImage& image, int width, int height) {
    // The resizer reads through a bare pointer, so a buffer shorter than the stated size would be
    // read past its end.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        throw ImageError("cannot scale a picture whose pixels do not match its size");
    if (width <= 0 || height <= 0)
        throw ImageError("invalid target size " + std::to_string(width) + "x" +
                         std::to_string(height));
    // An equal size returns an unfiltered copy, which keeps the pixels exact.
    if (width == image.width && height == image.height)
        return image;
    RgbaImage scaled{width, height,
                     std::vector<std::uint8_t>(static_cast<std::size_t>(width) *
                                               static_cast<std::size_t>(height) * 4)};
    // The strides of 0 mean rows without padding. There are 4 channels with alpha at index 3, and
    // flags of 0 tell stb that the colours are not premultiplied.
    if (!stbir_resize_uint8_srgb(image.pixels.data(), image.width, image.height, 0,
                                 scaled.pixels.data(), width, height, 0, 4, 3, 0))
        throw ImageError("scaling the picture failed");
    return scaled;
}

}  // namespace quibex
