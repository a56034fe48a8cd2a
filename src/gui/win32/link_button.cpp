#include "gui/win32/link_button.h"

#include <stdexcept>

#include "gui/win32/dark_look.h"
#include "gui/win32/window_class.h"
#include "logging/log.h"
#include "platform/windows/wide_text.h"
#include "ui/dark_theme.h"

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
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size.cx;
}

LinkButton::LinkButton(HWND parent, const RECT& rect, std::string label, HFONT font,
                       std::function<void()> command)
    : label_(std::move(label)), font_(font), command_(std::move(command)) {
    register_window_class_once(
        LINK_CLASS,
        owner_window_procedure<LinkButton, &LinkButton::window_, &LinkButton::handle_message>,
        "the link", 32649);  // IDC_HAND
    window_ = CreateWindowExW(0, LINK_CLASS, platform::widen(label_).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (window_ == nullptr)
        throw std::runtime_error("CreateWindowExW failed for the link (error " +
                                 std::to_string(GetLastError()) + ")");
}

LinkButton::~LinkButton() {
    if (window_ != nullptr && IsWindow(window_)) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void LinkButton::set_label(std::string label) {
    if (label == label_)
        return;
    label_ = std::move(label);
    SetWindowTextW(window_, platform::widen(label_).c_str());
    InvalidateRect(window_, nullptr, FALSE);
}

void LinkButton::set_enabled(bool enabled) {
    enabled_ = enabled;
    EnableWindow(window_, enabled ? TRUE : FALSE);
    InvalidateRect(window_, nullptr, FALSE);
}

void LinkButton::act() {
    if (!enabled_)
        return;
    log::info("Link clicked: {}", label_);
    SetFocus(window_);
    try {
        if (command_)
            command_();
    } catch (const std::exception& e) {
        log::error("Link command error: {}", e.what());
    }
}

void LinkButton::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_, &ps);
    RECT client;
    GetClientRect(window_, &client);
    BrushHandle background = make_brush(dark_theme::WINDOW_BACKGROUND);
    FillRect(dc, &client, background.get());
    const bool focused = enabled_ && GetFocus() == window_;
    FontHandle underlined;
    HFONT font = font_;
    if (focused) {
        // The focus shows as an underline, as links do; no box around the text.
        LOGFONTW spec{};
        GetObjectW(font_, sizeof spec, &spec);
        spec.lfUnderline = TRUE;
        underlined.reset(CreateFontIndirectW(&spec));
        font = underlined.get();
    }
    draw_look_text(dc, label_, client, font,
                   enabled_ ? dark_theme::ACCENT : dark_theme::DISABLED_TEXT,
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window_, &ps);
}

LRESULT LinkButton::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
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
                if ((lparam & (1L << 30)) == 0)
                    act();
                return 0;
            }
            if (wparam == VK_TAB) {
                const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                if (HWND next = GetNextDlgTabItem(GetParent(window_), window_, back ? TRUE : FALSE))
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
