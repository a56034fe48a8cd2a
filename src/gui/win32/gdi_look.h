#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "ui/design/design_values.h"

namespace quibex {

// GDI forms of the design values, for every window we draw ourselves.
inline COLORREF look_colour(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

// The palette of the user's choice of light or dark applications, read once per process: a
// window keeps the look it opened with.
const design::Palette& window_palette();

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const {
        if (object != nullptr)
            DeleteObject(object);
    }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using BrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;

// The system font (Segoe UI) in a text style of the design values, at a window's resolution
// `dpi`. A system without the face gets GDI's closest match.
FontHandle make_look_font(const design::TextStyle& style, int dpi);

BrushHandle make_brush(std::uint32_t rgb);

// Fills a rectangle with rounded corners, anti-aliased (the corners blend into what is behind
// them); with `edge_width` > 0 also strokes its edge inside the rectangle in `edge`.
void fill_rounded_rect(HDC dc, const RECT& rect, int radius, std::uint32_t fill, int edge_width = 0,
                       std::uint32_t edge = 0);

// Strokes a rounded outline `width` pixels wide inside `rect`, anti-aliased: focus rings and
// field borders.
void stroke_rounded_rect(HDC dc, const RECT& rect, int radius, int width, std::uint32_t colour);

// Draws UTF-8 text in one colour with a transparent background; `format` as for DrawTextW.
void draw_look_text(HDC dc, const std::string& text, RECT rect, HFONT font, std::uint32_t rgb,
                    UINT format);

// The height of one line of text in `font`.
int line_height(HFONT font);

// The height `text` takes in `font` when wrapped at words to `width` pixels.
int wrapped_text_height(const std::string& text, HFONT font, int width);

}  // namespace quibex
