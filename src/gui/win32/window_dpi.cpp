/*
 * Answers resolution questions and sizes windows by them, with the per-monitor functions of user32
 * where they exist and older calls where they do not. Each of those functions is looked up once,
 * on first use, and kept in a static pointer that may be null. Client sizing starts from the
 * calculated frame, then measures the result and corrects it.
 */
#include "gui/win32/window_dpi.h"

namespace quibex {

namespace {

// Looked up at run time: the per-monitor calls arrived with Windows 10 version 1607, and a
// program that imports them directly does not start on an older system.
template <typename Function>
Function user32_function(const char* name) {
    static HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

int screen_dpi() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return 96;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

int window_dpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto get_dpi = user32_function<GetDpiForWindowFn>("GetDpiForWindow");
    // A null window, a missing function or an answer of 0 falls through to the screen's value, so
    // callers get a positive number.
    if (get_dpi != nullptr && window != nullptr)
        if (const UINT dpi = get_dpi(window); dpi > 0)
            return static_cast<int>(dpi);
    return screen_dpi();
}

int system_dpi() {
    using GetDpiForSystemFn = UINT(WINAPI*)();
    static const auto get_dpi = user32_function<GetDpiForSystemFn>("GetDpiForSystem");
    if (get_dpi != nullptr)
        if (const UINT dpi = get_dpi(); dpi > 0)
            return static_cast<int>(dpi);
    return screen_dpi();
}

RECT frame_for_client(int width, int height, DWORD style, int dpi) {
    using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = user32_function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, width, height};
    // Without the per-resolution call the frame is the one for the system's resolution, and `dpi`
    // has no effect on it.
    if (adjust == nullptr || !adjust(&frame, style, FALSE, 0, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&frame, style, FALSE, 0);
    return frame;
}

void size_client_area(HWND window, int width, int height, int dpi) {
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const RECT frame = frame_for_client(width, height, style, dpi);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE;
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, flags);
    RECT client{};
    RECT outer{};
    if (!GetClientRect(window, &client) || !GetWindowRect(window, &outer))
        return;
    // If 400 was asked for and 390 measured, 10 are missing and the outer width grows by 10. A
    // client area that came out too large gives a negative number and shrinks the window the same
    // way.
    const int missing_width = width - (client.right - client.left);
    const int missing_height = height - (client.bottom - client.top);
    if (missing_width != 0 || missing_height != 0)
        SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + missing_width,
                     outer.bottom - outer.top + missing_height, flags);
}

void move_to_suggested_place(HWND window, LPARAM lparam) {
    const auto* suggested = reinterpret_cast<const RECT*>(lparam);
    if (suggested != nullptr)
        SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
}

int system_metric_at(int index, int dpi) {
    using MetricForDpiFn = int(WINAPI*)(int, UINT);
    static const auto metric = user32_function<MetricForDpiFn>("GetSystemMetricsForDpi");
    if (metric != nullptr)
        if (const int value = metric(index, static_cast<UINT>(dpi)); value > 0)
            return value;
    // The older call answers at the system's resolution, so its value is scaled: 16 at 96 becomes
    // 24 at 144.
    return MulDiv(GetSystemMetrics(index), dpi, system_dpi());
}

}  // namespace quibex
