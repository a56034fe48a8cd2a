#pragma once

#include <windows.h>

#include "ui/dpi_scale.h"

namespace quibex {

// The resolution a window is drawn at: its monitor's under per-monitor awareness, the system's
// otherwise. 96 is 100 %.
int window_dpi(HWND window);

// The resolution of the display before a window exists: where a new window first appears.
int system_dpi();

// The frame of a window of `style` around a client area of `width` x `height` at `dpi`, as
// AdjustWindowRectEx gives it (left and top negative): the frame of a per-monitor aware window
// grows with its monitor's scale.
RECT frame_for_client(int width, int height, DWORD style, int dpi);

// Gives the window a client area of `width` x `height`, its frame as the system draws it at
// `dpi`. Where the system's frame does not follow the monitor (Wine draws every frame at the
// system's resolution), the measured frame wins.
void size_client_area(HWND window, int width, int height, int dpi);

// After WM_DPICHANGED has resized a window's contents: moves it to where the message's
// `lparam` suggests (a window dragged onto a monitor of another scale).
void move_to_suggested_place(HWND window, LPARAM lparam);

// A system metric (SM_CXSMICON, ...) at `dpi`.
int system_metric_at(int index, int dpi);

}  // namespace quibex
