/*
 * Converts RGBA pictures into Windows icon handles. make_icon_handle copies the pixels into a DIB
 * section, pairs it with a monochrome mask and lets CreateIconIndirect build the icon from both.
 * Each GDI object sits in an owning handle as soon as it exists, so a throw at a later step leaks
 * nothing. load_notification_icon feeds it a loaded picture, shrunk if needed.
 */
#include "image/windows/icon_handle.h"

#include <cstdint>
#include <vector>

#include "image/icon_image.h"

namespace quibex {

namespace {

struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
    }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

}  // namespace

IconHandle make_icon_handle(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        throw ImageError("the picture's pixels do not match its size");
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = image.width;
    header.bV5Height = -image.height;  // top-down, like RgbaImage
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    // The masks describe a 32-bit value 0xAARRGGBB, which lies in memory as B, G, R, A; the copy
    // loop below swaps red and blue to match.
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    BitmapHandle colour(CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header),
                                         DIB_RGB_COLORS, &bits, nullptr, 0));
    // The screen context is needed only for the creation call, so it is released before the result
    // is checked and the throw cannot skip it.
    ReleaseDC(nullptr, screen);
    if (!colour || bits == nullptr)
        throw ImageError("CreateDIBSection failed");
    // Icons take straight (not premultiplied) alpha, in BGRA order.
    auto* out = static_cast<std::uint8_t*>(bits);
    const std::uint8_t* in = image.pixels.data();
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
        out[i + 3] = in[i + 3];
    }
    GdiFlush();
    // An all-zero mask: "draw the colour" wherever a renderer ignores the alpha channel. Rows of
    // a monochrome bitmap are padded to 16 bits.
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>((image.width + 15) / 16) * 2 *
                                          static_cast<std::size_t>(image.height));
    // The mask buffer must cover each padded row: a width of 20 gives (20 + 15) / 16 = 2 words, so
    // 4 bytes per row.
    BitmapHandle mask(CreateBitmap(image.width, image.height, 1, 1, zeros.data()));
    if (!mask)
        throw ImageError("CreateBitmap failed");
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    // The icon keeps copies of both bitmaps; ours are freed on return.
    IconHandle icon(CreateIconIndirect(&info));
    if (!icon)
        throw ImageError("CreateIconIndirect failed");
    return icon;
}

IconHandle load_notification_icon(const std::filesystem::path& path) {
    // A missing or broken file already yields the fallback here, but the scaling and icon steps
    // below can still throw ImageError.
    RgbaImage picture = load_icon_image(path);
    const int width = GetSystemMetrics(SM_CXSMICON);
    const int height = GetSystemMetrics(SM_CYSMICON);
    // Only ever shrinks: with a 16 px metric a 64 px picture becomes 16 x 16, while a smaller one
    // keeps its size. GetSystemMetrics returns 0 on failure, and then the picture is used
    // unscaled.
    if (width > 0 && height > 0 && (picture.width > width || picture.height > height))
        picture = scale_image(picture, width, height);
    return make_icon_handle(picture);
}

}  // namespace quibex
