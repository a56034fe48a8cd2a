/*
 * Turns the dark look's font styles and colours into GDI objects and draws boxes and text with
 * them. The fonts and brushes it makes go out in owning handles that delete them. The drawing
 * functions put back the objects they select into the caller's DC, but text drawing leaves its
 * colour and background mode set.
 */
#include "gui/win32/dark_look.h"

#include <algorithm>
#include <string>

#include "platform/windows/wide_text.h"

namespace quibex {

FontHandle make_look_font(const dark_theme::FontStyle& style, int dpi) {
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading: 9 points at 96 dpi
    // give -12.
    font.lfHeight = -MulDiv(style.points, dpi, 72);
    font.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    const std::wstring face = platform::widen(style.face);
    // At most 31 characters are copied, so the zeroed structure still ends the name.
    face.copy(font.lfFaceName, std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
    return FontHandle(CreateFontIndirectW(&font));
}

BrushHandle make_brush(std::uint32_t rgb) {
    return BrushHandle(CreateSolidBrush(look_colour(rgb)));
}

void fill_rounded_rect(HDC dc, const RECT& rect, int radius, std::uint32_t rgb) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Radius 10 in a 30 by 12 box becomes 6, so corners never overlap; a negative one becomes 0.
    const int r = std::max(0, std::min({radius, width / 2, height / 2}));
    const COLORREF colour = look_colour(rgb);
    BrushHandle brush(CreateSolidBrush(colour));
    const RECT across{rect.left, rect.top + r, rect.right, rect.bottom - r};
    const RECT down{rect.left + r, rect.top, rect.right - r, rect.bottom};
    FillRect(dc, &across, brush.get());
    FillRect(dc, &down, brush.get());
    if (r == 0)
        return;
    HGDIOBJ old_brush = SelectObject(dc, brush.get());
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    // Ellipse leaves out its right and bottom edge with a null pen: one pixel more.
    const int d = 2 * r + 1;
    Ellipse(dc, rect.left, rect.top, rect.left + d, rect.top + d);
    // With r = 6 and right = 100 this spans 88 to 101, and the last painted column is 99.
    Ellipse(dc, rect.right - d + 1, rect.top, rect.right + 1, rect.top + d);
    Ellipse(dc, rect.left, rect.bottom - d + 1, rect.left + d, rect.bottom + 1);
    Ellipse(dc, rect.right - d + 1, rect.bottom - d + 1, rect.right + 1, rect.bottom + 1);
    // A brush still selected into a DC cannot be deleted, so both go back before `brush` is
    // destroyed.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
}

void draw_look_text(HDC dc, const std::string& text, RECT rect, HFONT font, std::uint32_t rgb,
                    UINT format) {
    const std::wstring wide = platform::widen(text);
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look_colour(rgb));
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
    return metrics.tmHeight;
}

}  // namespace quibex
