#include "gui/win32/dark_frame.h"

#include "gui/win32/gdi_look.h"

namespace quibex {

namespace {

// The window attribute that asks for the dark title bar: 20 since Windows 10 20H1, 19 on the
// builds before it. The SDK headers of the cross compiler do not name it.
constexpr DWORD kDarkTitleBar = 20;
constexpr DWORD kDarkTitleBarBefore20H1 = 19;

using SetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
using SetTheme = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);

// Looked up when a dark window first opens, not linked: every mode runs the same executable,
// and the command-line ones have no use for the window manager's and the theme library.
template <typename Function>
Function system_function(const wchar_t* library, const char* name) {
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool dark_palette() {
    return &window_palette() == &design::palette(design::Theme::dark);
}

}  // namespace

void match_frame_to_palette(HWND window) {
    if (!dark_palette())
        return;
    static const auto set_attribute =
        system_function<SetWindowAttribute>(L"dwmapi.dll", "DwmSetWindowAttribute");
    if (set_attribute == nullptr)
        return;
    const BOOL dark = TRUE;
    if (FAILED(set_attribute(window, kDarkTitleBar, &dark, sizeof dark)))
        set_attribute(window, kDarkTitleBarBefore20H1, &dark, sizeof dark);
}

void match_scroll_bars_to_palette(HWND control) {
    if (!dark_palette())
        return;
    static const auto set_theme = system_function<SetTheme>(L"uxtheme.dll", "SetWindowTheme");
    // The theme class the system's own dark windows give their scroll bars; where it is
    // unknown the control keeps its usual theme.
    if (set_theme != nullptr)
        set_theme(control, L"DarkMode_Explorer", nullptr);
}

}  // namespace quibex
