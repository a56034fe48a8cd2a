#include "ui/window_fit.h"

#include <algorithm>

namespace quibex {

WindowFit fit_to_work_area(int content_width, int content_height, const FrameExtents& frame,
                           const LayoutRect& work_area, int scroll_bar) {
    const int frame_width = frame.left + frame.right;
    const int frame_height = frame.top + frame.bottom;
    // A client area of at least one pixel: a work area smaller than the frame (a broken
    // monitor report) still gives a window that can be moved and closed.
    const int room_width = std::max(1, work_area.width - frame_width);
    const int room_height = std::max(1, work_area.height - frame_height);

    WindowFit fit;
    fit.client_height = std::min(content_height, room_height);
    fit.scrolls_vertically = fit.client_height < content_height;
    const int wanted_width = content_width + (fit.scrolls_vertically ? scroll_bar : 0);
    fit.client_width = std::min(wanted_width, room_width);
    fit.scrolls_horizontally = fit.client_width < wanted_width;

    const int outer_width = fit.client_width + frame_width;
    const int outer_height = fit.client_height + frame_height;
    // Centred, but never above or left of the work area: the title bar stays reachable.
    fit.outer = {work_area.x + std::max(0, (work_area.width - outer_width) / 2),
                 work_area.y + std::max(0, (work_area.height - outer_height) / 2), outer_width,
                 outer_height};
    return fit;
}

}  // namespace quibex
