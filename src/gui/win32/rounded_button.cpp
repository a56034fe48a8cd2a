#include "gui/win32/rounded_button.h"

#include <stdexcept>

#include "gui/win32/dark_look.h"
#include "gui/win32/window_class.h"
#include "logging/log.h"
#include "platform/windows/wide_text.h"
#include "ui/dark_theme.h"

namespace quibex {

namespace {

constexpr wchar_t BUTTON_CLASS[] = L"QuibexRoundedButton";

}  // namespace

RoundedButton::RoundedButton(HWND parent, const RECT& rect, std::string label, std::uint32_t colour,
                             HFONT font, std::function<void()> command)
    : label_(std::move(label)), colour_(colour), font_(font), command_(std::move(command)) {
    register_window_class_once(BUTTON_CLASS,
                               owner_window_procedure<RoundedButton, &RoundedButton::window_,
                                                      &RoundedButton::handle_message>,
                               "the button");
    window_ = CreateWindowExW(0, BUTTON_CLASS, platform::widen(label_).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (window_ == nullptr)
        throw std::runtime_error("CreateWindowExW failed for the button (error " +
                                 std::to_string(GetLastError()) + ")");
}

RoundedButton::~RoundedButton() {
    if (window_ != nullptr && IsWindow(window_)) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void RoundedButton::set_label(std::string label) {
    if (label == label_)
        return;
    label_ = std::move(label);
    SetWindowTextW(window_, platform::widen(label_).c_str());
    InvalidateRect(window_, nullptr, FALSE);
}

void RoundedButton::set_enabled(bool enabled) {
    enabled_ = enabled;
    EnableWindow(window_, enabled ? TRUE : FALSE);
    InvalidateRect(window_, nullptr, FALSE);
    if (enabled)
        SetFocus(window_);
}

void RoundedButton::act() {
    if (!enabled_)
        return;
    log::info("Rounded button clicked: {}", label_);
    HWND top = GetAncestor(window_, GA_ROOT);
    SetForegroundWindow(top);
    SetFocus(window_);
    try {
        if (command_)
            command_();
    } catch (const std::exception& e) {
        log::error("Rounded button command error: {}", e.what());
    }
}

void RoundedButton::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_, &ps);
    RECT client;
    GetClientRect(window_, &client);
    // The corners show the background the button sits on.
    BrushHandle background = make_brush(dark_theme::WINDOW_BACKGROUND);
    FillRect(dc, &client, background.get());
    fill_rounded_rect(dc, client, dark_theme::BUTTON_RADIUS,
                      enabled_ ? colour_ : dark_theme::DISABLED_FILL);
    draw_look_text(dc, label_, client, font_,
                   enabled_ ? dark_theme::TEXT : dark_theme::DISABLED_TEXT,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (enabled_ && GetFocus() == window_) {
        // A thin light outline inside the edge: where Return and space will act.
        HPEN pen = CreatePen(PS_SOLID, 1, look_colour(dark_theme::TEXT));
        HGDIOBJ old_pen = SelectObject(dc, pen);
        HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        RoundRect(dc, client.left + 3, client.top + 3, client.right - 3, client.bottom - 3,
                  2 * (dark_theme::BUTTON_RADIUS - 3), 2 * (dark_theme::BUTTON_RADIUS - 3));
        SelectObject(dc, old_brush);
        SelectObject(dc, old_pen);
        DeleteObject(pen);
    }
    EndPaint(window_, &ps);
}

LRESULT RoundedButton::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT:
            paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(window_, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN:
            act();
            return 0;
        case WM_KEYDOWN:
            if (wparam == VK_RETURN || wparam == VK_SPACE) {
                // Auto-repeat of a held key is not a second press.
                if ((lparam & (1L << 30)) == 0)
                    act();
                return 0;
            }
            if (wparam == VK_TAB) {
                const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                HWND parent = GetParent(window_);
                if (HWND next = GetNextDlgTabItem(parent, window_, back ? TRUE : FALSE))
                    SetFocus(next);
                return 0;
            }
            break;
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace quibex
