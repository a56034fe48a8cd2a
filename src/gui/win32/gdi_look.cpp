/*
 * Gives windows their palette, fonts, brushes, text metrics and anti-aliased rounded shapes
 * through GDI. Filled and stroked rectangles both describe a shape and hand it to one painter,
 * which copies the background out of the DC, blends the shape into it and copies the result back.
 * What lies behind a shape must therefore be drawn before it. Text is measured on a screen DC, so
 * no window is needed for layout.
 */
#include "gui/win32/gdi_look.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/windows/wide_text.h"
#include "ui/auth/dark_preference.h"
#include "ui/design/rounded_shape.h"

namespace quibex {

const design::Palette& window_palette() {
    // A reference to the shared palette, not a copy: the dark frame code tells dark from light by
    // comparing addresses.
    static const design::Palette& palette =
        design::palette(prefers_dark() ? design::Theme::dark : design::Theme::light);
    return palette;
}

FontHandle make_look_font(const design::TextStyle& style, int dpi) {
    LOGFONTW font{};
    // Sizes are pixels at 96 dpi, so 14 becomes -21 at 144 dpi; the minus sign selects character
    // height rather than cell height.
    font.lfHeight = -MulDiv(style.px, dpi, 96);
    font.lfWeight = style.weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    const std::wstring face = platform::widen(design::WINDOWS_FACE);
    face.copy(font.lfFaceName, std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
    return FontHandle(CreateFontIndirectW(&font));
}

BrushHandle make_brush(std::uint32_t rgb) {
    return BrushHandle(CreateSolidBrush(look_colour(rgb)));
}

namespace {

// Lays `shape` over what `dc` holds at `rect`, pixel by pixel in the shares it covers. The pixels
// are blended here rather than by a drawing library: Wine's draws the same calls without
// anti-aliasing, with corners in steps and one corner cut differently from the others.
void paint_shape(HDC dc, const RECT& rect, const design::RoundedShape& shape,
                 std::optional<std::uint32_t> fill, std::uint32_t edge) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The section gives both a bitmap GDI can draw into and a pointer to its pixels; if it cannot
    // be made, nothing is painted.
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr)
        return;
    HDC pixels_dc = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(pixels_dc, bitmap);
    // Start from what is already on the DC, so partly covered corner pixels have something to
    // blend with.
    BitBlt(pixels_dc, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
    // GDI may batch its calls; the copy has to be finished before the pixels are read directly.
    GdiFlush();
    // 32-bit rows hold blue, green, red and a spare byte: 0x00RRGGBB as a 32-bit number.
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const design::Coverage coverage = shape.at(x, y);
            // Pixels outside the shape keep the copied background.
            if (coverage.shape <= 0)
                continue;
            // Rows of 32-bit pixels need no padding, so width is also the stride: x = 3, y = 2 at
            // width 40 is index 83.
            std::uint32_t& pixel = pixels[static_cast<std::size_t>(y) * width + x];
            const std::uint32_t under = pixel & 0xffffff;
            // Without a fill the pixel's own colour stands in for it, so the inside of an outline
            // stays as it was.
            pixel = design::blend_pixel(under, fill.value_or(under), edge, coverage);
        }
    BitBlt(dc, rect.left, rect.top, width, height, pixels_dc, 0, 0, SRCCOPY);
    // The bitmap must leave the DC before it can be deleted.
    SelectObject(pixels_dc, old);
    DeleteDC(pixels_dc);
    DeleteObject(bitmap);
}

}  // namespace

void fill_rounded_rect(HDC dc, const RECT& rect, int radius, std::uint32_t fill, int edge_width,
                       std::uint32_t edge) {
    // The shape is given only a size, so its coordinates start at 0, 0 whatever the position of
    // `rect`. A negative edge width counts as none.
    const design::RoundedShape shape(rect.right - rect.left, rect.bottom - rect.top, radius,
                                     std::max(edge_width, 0));
    paint_shape(dc, rect, shape, fill, edge);
}

void stroke_rounded_rect(HDC dc, const RECT& rect, int radius, int width, std::uint32_t colour) {
    // An outline is at least one pixel wide, even when a scaled width rounds down to 0.
    const design::RoundedShape shape(rect.right - rect.left, rect.bottom - rect.top, radius,
                                     std::max(width, 1));
    paint_shape(dc, rect, shape, std::nullopt, colour);
}

void draw_look_text(HDC dc, const std::string& text, RECT rect, HFONT font, std::uint32_t rgb,
                    UINT format) {
    const std::wstring wide = platform::widen(text);
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look_colour(rgb));
    // `rect` is a copy, so nothing DrawTextW changes in it reaches the caller. DT_NOPREFIX shows
    // an ampersand as itself instead of underlining the next letter.
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, format | DT_NOPREFIX);
    SelectObject(dc, old_font);
}

int line_height(HFONT font) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return 16;
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // Ascent plus descent, without the external leading a font may suggest between lines.
    return metrics.tmHeight;
}

int wrapped_text_height(const std::string& text, HFONT font, int width) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return line_height(font);
    HGDIOBJ old = SelectObject(screen, font);
    const std::wstring wide = platform::widen(text);
    RECT rect{0, 0, width, 0};
    // DT_CALCRECT draws nothing and moves the bottom of `rect` to fit the wrapped lines. A word
    // wider than `width` widens the rectangle instead of being split, which the returned height
    // does not show.
    DrawTextW(screen, wide.c_str(), static_cast<int>(wide.size()), &rect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return rect.bottom - rect.top;
}

}  // namespace quibex
