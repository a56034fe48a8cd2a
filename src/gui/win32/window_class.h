#pragma once

#include <windows.h>

namespace quibex {

// Registers a window class of this program the first time it is asked for (later calls with
// the same name do nothing), with the system cursor `cursor` (an IDC_ number; the arrow by
// default); throws std::runtime_error naming `what` when Windows refuses.
void register_window_class_once(const wchar_t* name, WNDPROC procedure, const char* what,
                                WORD cursor = 32512);

// The window procedure of a class whose object handles its own window's messages. The object
// comes as CreateWindowExW's last argument and is kept in the window's GWLP_USERDATA; it learns
// its handle at WM_NCCREATE, so that the messages sent while CreateWindowExW runs reach it too.
// Named from inside the class, private members do:
//   owner_window_procedure<Button, &Button::window_, &Button::handle_message>
template <typename Owner, HWND Owner::*Handle, LRESULT (Owner::*Handler)(UINT, WPARAM, LPARAM)>
LRESULT CALLBACK owner_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* owner =
            static_cast<Owner*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
        owner->*Handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    }
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (owner == nullptr)
        return DefWindowProcW(window, message, wparam, lparam);
    return (owner->*Handler)(message, wparam, lparam);
}

}  // namespace quibex
