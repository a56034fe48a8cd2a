#pragma once

#include <windows.h>

namespace quibex {

// A window drawn in the dark palette also gets the system's dark title bar; a light palette
// leaves the frame as the system draws it.
void match_frame_to_palette(HWND window);

// The same for a system control's scroll bars (the notes of the update window).
void match_scroll_bars_to_palette(HWND control);

}  // namespace quibex
