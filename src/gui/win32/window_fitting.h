#pragma once

#include <windows.h>

#include "ui/window_fit.h"

namespace quibex {

// The vertical scrolling of a window whose content is taller than its client area: the scroll
// bar, the wheel, and the offset by which the window draws and places its content.
class VerticalScroller {
  public:
    // Sets the content and visible heights (device pixels); shows the bar only when needed.
    void set(HWND window, int content_height, int view_height);
    int offset() const { return offset_; }
    // WM_VSCROLL and WM_MOUSEWHEEL; true when the offset changed (the window redraws and moves
    // its controls).
    bool handle(HWND window, UINT message, WPARAM wparam);
    // Scrolls so that content rows top..bottom are visible; true when the offset changed.
    bool reveal(HWND window, int top, int bottom);
    // A content rectangle where the window shows it now.
    RECT shifted(const RECT& content) const {
        return {content.left, content.top - offset_, content.right, content.bottom - offset_};
    }

  private:
    bool scroll_to(HWND window, int offset);

    int offset_ = 0;
    int content_ = 0;
    int view_ = 0;
};

// Gives `window` a client area for content of `width` x `height` at `dpi` on the work area of
// its monitor: the full size where it fits, else shrunk with a scroll bar (never off-screen).
// The window goes to `centred` (its outer top-left) when it fits there, else to the place the
// fit chose. Returns the visible client height.
int fit_window_to_work_area(HWND window, int width, int height, int dpi, POINT centred,
                            VerticalScroller& scroller);

}  // namespace quibex
