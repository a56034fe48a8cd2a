#pragma once

#include <windows.h>

#include "ui/update/update_window_layout.h"

namespace quibex {

// The frame of our fixed-size windows: caption, system menu and minimize box; no resizing.
inline constexpr DWORD FIXED_WINDOW_STYLE =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// A toolkit-free layout rectangle as GDI takes it.
inline RECT to_rect(const LayoutRect& r) {
    return {r.x, r.y, r.right(), r.bottom()};
}

}  // namespace quibex
