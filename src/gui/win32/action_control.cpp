/*
 * Implements a child window that draws itself and runs one command. Mouse presses, Return, space
 * and the ACCESSIBLE_ACT message of a screen reader all meet in act(), which checks the enabled
 * flag, logs, takes the focus and runs the command. Painting goes through an off-screen bitmap
 * that the subclass fills in paint(). Changes of label or state update the window first and then
 * notify assistive technology, which reads them back from the window.
 */
#include "gui/win32/action_control.h"

#include <objbase.h>

#include <stdexcept>

#include "gui/win32/window_class.h"
#include "gui/win32/window_dpi.h"
#include "logging/log.h"
#include "platform/windows/wide_text.h"

namespace quibex {

ActionControl::ActionControl(const Kind& kind, HWND parent, const RECT& rect, std::string label,
                             HFONT font, std::function<void()> command)
    : log_name_(kind.log_name),
      role_(kind.role),
      label_(std::move(label)),
      font_(font),
      command_(std::move(command)) {
    // Screen readers get the control's accessible object through COM on this thread.
    static thread_local const HRESULT com =
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    (void)com;
    register_window_class_once(kind.window_class,
                               owner_window_procedure<ActionControl, &ActionControl::window_,
                                                      &ActionControl::handle_message>,
                               kind.what, kind.cursor);
    // Messages sent while the window is made reach only handle_message's common part: paint()
    // is first asked for once the subclass is complete.
    window_ = CreateWindowExW(0, kind.window_class, platform::widen(label_).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                              GetModuleHandleW(nullptr), this);
    // A throw here leaves no window behind, and the destructor does not run for an object whose
    // constructor failed.
    if (window_ == nullptr)
        throw std::runtime_error(std::string("CreateWindowExW failed for ") + kind.what +
                                 " (error " + std::to_string(GetLastError()) + ")");
}

ActionControl::~ActionControl() {
    // The parent destroys its child windows with itself, so the handle may be dead before this
    // object is. The subclass part is already gone here and paint() can no longer be called, hence
    // the cleared user data before DestroyWindow sends its last messages.
    if (window_ != nullptr && IsWindow(window_)) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void ActionControl::set_label(std::string label) {
    // Callers may set the label on each layout pass; an unchanged one causes neither a repaint nor
    // a repeated announcement.
    if (label == label_)
        return;
    label_ = std::move(label);
    SetWindowTextW(window_, platform::widen(label_).c_str());
    // Sent after the window text has changed, because a screen reader reacting to it asks for the
    // name, which is read from that text.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
    InvalidateRect(window_, nullptr, FALSE);
}

void ActionControl::place(const RECT& rect, HFONT font) {
    // Set before the move, which can already trigger a repaint. The invalidation afterwards covers
    // a control whose rectangle stays the same while its font changes.
    font_ = font;
    MoveWindow(window_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    InvalidateRect(window_, nullptr, FALSE);
}

int ActionControl::px(int logical) const {
    return scale_to_dpi(logical, window_dpi(window_));
}

void ActionControl::set_enabled(bool enabled) {
    // The state is held twice: act() and focused() read this flag, the accessible object asks the
    // window. Both must change together.
    enabled_ = enabled;
    EnableWindow(window_, enabled ? TRUE : FALSE);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
    InvalidateRect(window_, nullptr, FALSE);
}

void ActionControl::act() {
    // Windows keeps mouse and keyboard input from a disabled window, but a posted ACCESSIBLE_ACT
    // still arrives, so the flag is tested here.
    if (!enabled_)
        return;
    log::info("{} clicked: {}", log_name_, label_);
    before_command();
    // Before the command, so that a command which moves the focus has the last word.
    SetFocus(window_);
    // An exception must not travel through the window procedure into the system code that called
    // it.
    try {
        if (command_)
            command_();
    } catch (const std::exception& e) {
        log::error("{} command error: {}", log_name_, e.what());
    }
}

LRESULT ActionControl::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC target = BeginPaint(window_, &ps);
            RECT client;
            GetClientRect(window_, &client);
            // Drawn off-screen, as the windows draw: the background, the anti-aliased shape
            // and the label reach the screen at once, without flicker as the focus moves.
            HDC dc = CreateCompatibleDC(target);
            // Made from the target and not from `dc`: a new memory context holds a monochrome
            // bitmap, and one compatible with it would have no colours.
            HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
            HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
            paint(dc, client);
            BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
            // A bitmap cannot be deleted properly while it is selected, so the old one goes back
            // first.
            SelectObject(dc, old_bitmap);
            DeleteObject(bitmap);
            DeleteDC(dc);
            EndPaint(window_, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            // Reports the background as done; WM_PAINT covers the whole client area.
            return 1;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(window_, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN:
            act();
            return 0;
        case WM_KEYDOWN:
            // Bit 30 of lparam is set when the key was already down before this message.
            if (wparam == VK_RETURN || wparam == VK_SPACE) {
                // Auto-repeat of a held key is not a second press.
                if ((lparam & (1L << 30)) == 0)
                    act();
                return 0;
            }
            // The control moves the focus itself, so Tab works in a message loop without dialog
            // handling.
            if (wparam == VK_TAB) {
                const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                if (HWND next = GetNextDlgTabItem(GetParent(window_), window_, back ? TRUE : FALSE))
                    SetFocus(next);
                return 0;
            }
            break;
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS;
        case WM_GETOBJECT:
            // A zero answer falls through to DefWindowProcW, which serves the other object ids.
            if (const LRESULT object = answer_get_object(window_, role_, wparam, lparam))
                return object;
            break;
        case ACCESSIBLE_ACT:
            act();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace quibex
