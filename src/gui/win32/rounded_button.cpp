#include "gui/win32/rounded_button.h"

#include <algorithm>

#include "gui/win32/gdi_look.h"

namespace quibex {

namespace {

constexpr wchar_t BUTTON_CLASS[] = L"QuibexRoundedButton";

}  // namespace

RoundedButton::RoundedButton(HWND parent, const RECT& rect, std::string label,
                             design::ButtonRole role, HFONT font, std::function<void()> command)
    : ActionControl({BUTTON_CLASS, "Rounded button", "the button", 32512 /* IDC_ARROW */,
                     AccessibleRole::push_button},
                    parent, rect, std::move(label), font, std::move(command)),
      role_(role) {}

void RoundedButton::set_enabled(bool enabled) {
    ActionControl::set_enabled(enabled);
    if (enabled)
        SetFocus(handle());
}

void RoundedButton::before_command() {
    SetForegroundWindow(GetAncestor(handle(), GA_ROOT));
}

void RoundedButton::paint(HDC dc, const RECT& client) {
    const design::Palette& palette = window_palette();
    const design::ButtonColours colours = design::button_colours(palette, role_, enabled());
    // The corners show the background the button sits on.
    BrushHandle background = make_brush(palette.background);
    FillRect(dc, &client, background.get());
    const int radius = px(design::RADIUS_CONTROL);
    fill_rounded_rect(dc, client, radius, colours.fill, colours.edged ? std::max(1, px(1)) : 0,
                      colours.edge);
    draw_look_text(dc, label(), client, font(), colours.label,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focused()) {
        // The ring in the label's colour, inside the edge: it contrasts with the fill as the
        // label does. It grows with the scale, so that it stays visible at 200 %.
        const int inset = px(design::FOCUS_OFFSET);
        const RECT ring{client.left + inset, client.top + inset, client.right - inset,
                        client.bottom - inset};
        stroke_rounded_rect(dc, ring, radius - inset, px(design::FOCUS_WIDTH), colours.label);
    }
}

}  // namespace quibex
