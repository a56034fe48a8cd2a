#include "gui/win32/rounded_button.h"

#include <algorithm>

#include "gui/win32/dark_look.h"
#include "ui/dark_theme.h"

namespace quibex {

namespace {

constexpr wchar_t BUTTON_CLASS[] = L"QuibexRoundedButton";

}  // namespace

RoundedButton::RoundedButton(HWND parent, const RECT& rect, std::string label, std::uint32_t colour,
                             HFONT font, std::function<void()> command)
    : ActionControl({BUTTON_CLASS, "Rounded button", "the button", 32512 /* IDC_ARROW */,
                     AccessibleRole::push_button},
                    parent, rect, std::move(label), font, std::move(command)),
      colour_(colour) {}

void RoundedButton::set_enabled(bool enabled) {
    ActionControl::set_enabled(enabled);
    if (enabled)
        SetFocus(handle());
}

void RoundedButton::before_command() {
    SetForegroundWindow(GetAncestor(handle(), GA_ROOT));
}

void RoundedButton::paint(HDC dc, const RECT& client) {
    // The corners show the background the button sits on.
    BrushHandle background = make_brush(dark_theme::WINDOW_BACKGROUND);
    FillRect(dc, &client, background.get());
    const int radius = px(dark_theme::BUTTON_RADIUS);
    fill_rounded_rect(dc, client, radius, enabled() ? colour_ : dark_theme::DISABLED_FILL);
    draw_look_text(dc, label(), client, font(),
                   enabled() ? dark_theme::TEXT : dark_theme::DISABLED_TEXT,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focused()) {
        // A light outline inside the edge: where Return and space will act. It grows with the
        // scale, so that it stays visible at 200 %.
        const int inset = px(3);
        HPEN pen = CreatePen(PS_INSIDEFRAME, std::max(1, px(1)), look_colour(dark_theme::TEXT));
        HGDIOBJ old_pen = SelectObject(dc, pen);
        HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        RoundRect(dc, client.left + inset, client.top + inset, client.right - inset,
                  client.bottom - inset, 2 * (radius - inset), 2 * (radius - inset));
        SelectObject(dc, old_brush);
        SelectObject(dc, old_pen);
        DeleteObject(pen);
    }
}

}  // namespace quibex
