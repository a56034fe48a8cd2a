#include "gui/win32/gdi_look.h"

// gdiplus.h wants min and max as the old macros, and the COM basics before it.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
#include <objidl.h>

#include <mutex>

#include "platform/windows/wide_text.h"
#include "ui/auth/dark_preference.h"

namespace quibex {

namespace {

// GDI+ runs for the rest of the process once a window has drawn with it; shutting it down
// while a window may still paint would only trade a leak for a crash.
void start_gdiplus() {
    static std::once_flag once;
    std::call_once(once, [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    });
}

Gdiplus::Color gdiplus_colour(std::uint32_t rgb) {
    return Gdiplus::Color(255, static_cast<BYTE>((rgb >> 16) & 0xff),
                          static_cast<BYTE>((rgb >> 8) & 0xff), static_cast<BYTE>(rgb & 0xff));
}

// A rounded rectangle as a path; arcs of diameter 0 would make GDI+ refuse the path.
void rounded_path(Gdiplus::GraphicsPath& path, Gdiplus::REAL x, Gdiplus::REAL y,
                  Gdiplus::REAL width, Gdiplus::REAL height, Gdiplus::REAL radius) {
    radius = std::min({radius, width / 2, height / 2});
    if (radius <= 0.5f) {
        path.AddRectangle(Gdiplus::RectF(x, y, width, height));
        return;
    }
    const Gdiplus::REAL d = 2 * radius;
    path.AddArc(x, y, d, d, 180, 90);
    path.AddArc(x + width - d, y, d, d, 270, 90);
    path.AddArc(x + width - d, y + height - d, d, d, 0, 90);
    path.AddArc(x, y + height - d, d, d, 90, 90);
    path.CloseFigure();
}

struct SmoothGraphics {
    explicit SmoothGraphics(HDC dc) : graphics(dc) {
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        // Pixel centres at .5: a shape from 0 to 10 covers pixels 0..9 exactly, as GDI's do.
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    }
    Gdiplus::Graphics graphics;
};

}  // namespace

const design::Palette& window_palette() {
    static const design::Palette& palette =
        design::palette(prefers_dark() ? design::Theme::dark : design::Theme::light);
    return palette;
}

FontHandle make_look_font(const design::TextStyle& style, int dpi) {
    LOGFONTW font{};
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

// The pen runs along the middle of its width: half a width in, so that the stroke lies inside
// the rectangle.
void stroke_path(Gdiplus::Graphics& graphics, const RECT& rect, int radius, int width,
                 std::uint32_t colour) {
    const Gdiplus::REAL half = static_cast<Gdiplus::REAL>(width) / 2;
    // A hair less than half a pixel: Wine strokes through GDI and rounds x.5 up, which put the
    // right and bottom edges of a 1 px outline just outside the rectangle.
    const Gdiplus::REAL nudge = 0.01f;
    Gdiplus::GraphicsPath outline;
    rounded_path(outline, static_cast<Gdiplus::REAL>(rect.left) + half - nudge,
                 static_cast<Gdiplus::REAL>(rect.top) + half - nudge,
                 static_cast<Gdiplus::REAL>(rect.right - rect.left) - 2 * half,
                 static_cast<Gdiplus::REAL>(rect.bottom - rect.top) - 2 * half,
                 static_cast<Gdiplus::REAL>(radius) - half);
    Gdiplus::Pen pen(gdiplus_colour(colour), static_cast<Gdiplus::REAL>(width));
    graphics.DrawPath(&pen, &outline);
}

}  // namespace

// Fill and edge through one Graphics: a second one on the same DC while the first lives may
// paint its buffered shape over the other's.
void fill_rounded_rect(HDC dc, const RECT& rect, int radius, std::uint32_t fill, int edge_width,
                       std::uint32_t edge) {
    start_gdiplus();
    SmoothGraphics smooth(dc);
    Gdiplus::GraphicsPath shape;
    rounded_path(shape, static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
                 static_cast<Gdiplus::REAL>(rect.right - rect.left),
                 static_cast<Gdiplus::REAL>(rect.bottom - rect.top),
                 static_cast<Gdiplus::REAL>(radius));
    Gdiplus::SolidBrush brush(gdiplus_colour(fill));
    smooth.graphics.FillPath(&brush, &shape);
    if (edge_width > 0)
        stroke_path(smooth.graphics, rect, radius, edge_width, edge);
}

void stroke_rounded_rect(HDC dc, const RECT& rect, int radius, int width, std::uint32_t colour) {
    start_gdiplus();
    SmoothGraphics smooth(dc);
    stroke_path(smooth.graphics, rect, radius, width, colour);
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
