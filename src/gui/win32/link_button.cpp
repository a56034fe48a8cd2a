/*
 * Draws a button that looks like a text link, and measures how wide a label will be. The
 * constructor passes the class name, hand cursor, link role and command to ActionControl, so the
 * class itself adds only the painting.
 */
#include "gui/win32/link_button.h"

#include "gui/win32/gdi_look.h"
#include "platform/windows/wide_text.h"

namespace quibex {

namespace {

constexpr wchar_t LINK_CLASS[] = L"QuibexLinkButton";

}  // namespace

int text_width(HFONT font, const std::string& label) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return 0;
    HGDIOBJ old = SelectObject(screen, font);
    const std::wstring wide = platform::widen(label);
    SIZE size{};
    GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &size);
    // The old font goes back in before the release, so that the screen's context does not keep the
    // caller's font selected.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size.cx;
}

LinkButton::LinkButton(HWND parent, const RECT& rect, std::string label, HFONT font,
                       std::function<void()> command)
    : ActionControl({LINK_CLASS, "Link", "the link", 32649 /* IDC_HAND */, AccessibleRole::link},
                    parent, rect, std::move(label), font, std::move(command)) {}

void LinkButton::paint(HDC dc, const RECT& client) {
    const design::Palette& palette = window_palette();
    BrushHandle background = make_brush(palette.background);
    FillRect(dc, &client, background.get());
    // Declared outside the branch so that the underlined copy lives until the text is drawn. The
    // control's own font is only read, never altered.
    FontHandle underlined;
    HFONT font = this->font();
    if (focused()) {
        // The focus shows as an underline, as links do; no box around the text.
        LOGFONTW spec{};
        GetObjectW(font, sizeof spec, &spec);
        spec.lfUnderline = TRUE;
        underlined.reset(CreateFontIndirectW(&spec));
        font = underlined.get();
    }
    draw_look_text(dc, label(), client, font, enabled() ? palette.accent : palette.disabled_text,
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace quibex
