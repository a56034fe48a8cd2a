#include "gui/win32/dark_frame.h"

#include <dwmapi.h>
#include <uxtheme.h>

#include "gui/win32/gdi_look.h"

namespace quibex {

namespace {

// The window attribute that asks for the dark title bar: 20 since Windows 10 20H1, 19 on the
// builds before it. The SDK headers of the cross compiler do not name it.
constexpr DWORD kDarkTitleBar = 20;
constexpr DWORD kDarkTitleBarBefore20H1 = 19;

bool dark_palette() {
    return &window_palette() == &design::palette(design::Theme::dark);
}

}  // namespace

void match_frame_to_palette(HWND window) {
    if (!dark_palette())
        return;
    const BOOL dark = TRUE;
    if (FAILED(DwmSetWindowAttribute(window, kDarkTitleBar, &dark, sizeof dark)))
        DwmSetWindowAttribute(window, kDarkTitleBarBefore20H1, &dark, sizeof dark);
}

void match_scroll_bars_to_palette(HWND control) {
    // The theme class the system's own dark windows give their scroll bars; where it is
    // unknown the control keeps its usual theme.
    if (dark_palette())
        SetWindowTheme(control, L"DarkMode_Explorer", nullptr);
}

}  // namespace quibex
