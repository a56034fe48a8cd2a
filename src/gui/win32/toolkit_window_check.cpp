/*
 * Proves that this process can make windows by taking one through its whole life, from class to
 * destruction. A refusal to register or create throws with the system's error code.
 */
#include "gui/win32/toolkit_window_check.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace quibex {

void win32_toolkit_window_check() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    static const wchar_t* const class_name = L"VorselQuibexSelfTest";
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = instance;
    window_class.lpszClassName = class_name;
    // A class of this name that is already registered will do as well, so only other errors count.
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("The windowing toolkit cannot register a window class (error " +
                                 std::to_string(GetLastError()) + ")");
    HWND window = CreateWindowExW(0, class_name, L"Vorsel Quibex self-test", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 200, 100, nullptr, nullptr,
                                  instance, nullptr);
    if (!window)
        throw std::runtime_error("The windowing toolkit cannot create a window (error " +
                                 std::to_string(GetLastError()) + ")");
    ShowWindow(window, SW_HIDE);
    MSG message;
    // Takes what is waiting and stops at an empty queue, where GetMessageW would block. The null
    // window means that messages for the thread's other windows are dispatched too.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DestroyWindow(window);
    UnregisterClassW(class_name, instance);
}

}  // namespace quibex
