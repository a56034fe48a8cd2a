#pragma once

#include "ui/layout_rect.h"

namespace quibex {

// What the window frame adds around the client area on each side.
struct FrameExtents {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct WindowFit {
    int client_width = 0;
    int client_height = 0;
    LayoutRect outer;  // where the whole window goes, frame included
    // The client area is smaller than the content: the window scrolls it.
    bool scrolls_horizontally = false;
    bool scrolls_vertically = false;
};

// Places a window whose content wants `content_width` x `content_height` in the middle of
// `work_area`, shrinking the client area where the content would not fit, so that no part of the
// window (the title bar above all) lies off the work area. A dimension that shrinks scrolls; a
// vertical scroll bar takes `scroll_bar` pixels of width, which the window gets back where the
// work area has room. All values in one unit (logical or device pixels, as the caller uses).
WindowFit fit_to_work_area(int content_width, int content_height, const FrameExtents& frame,
                           const LayoutRect& work_area, int scroll_bar = 0);

}  // namespace quibex
