#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <type_traits>

#include "ui/dark_theme.h"

namespace quibex {

// GDI forms of the dark look's colours and fonts, for every window that wears it.
inline COLORREF look_colour(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const {
        if (object != nullptr)
            DeleteObject(object);
    }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using BrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;

// The font at a window's resolution `dpi` (points, as the look gives them). A face the system
// lacks is replaced by GDI's closest match, as any toolkit does.
FontHandle make_look_font(const dark_theme::FontStyle& style, int dpi);

BrushHandle make_brush(std::uint32_t rgb);

// Fills a rectangle with rounded corners the way the look draws its boxes and buttons: two
// overlapping rectangles and four quarter circles, all in one colour.
void fill_rounded_rect(HDC dc, const RECT& rect, int radius, std::uint32_t rgb);

// Draws UTF-8 text in one colour with a transparent background; `format` as for DrawTextW.
void draw_look_text(HDC dc, const std::string& text, RECT rect, HFONT font, std::uint32_t rgb,
                    UINT format);

// The height of one line of text in `font`.
int line_height(HFONT font);

}  // namespace quibex
