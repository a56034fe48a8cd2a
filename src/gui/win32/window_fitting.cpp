/*
 * Fits a window into its monitor's work area and scrolls its content when the height does not fit.
 * The fitting tells the scroller both heights; from then on bar messages, the wheel and reveal
 * requests change the offset through scroll_to, which keeps it in range. The result says whether
 * the offset changed, and moving the content is left to the caller.
 */
#include "gui/win32/window_fitting.h"

#include <algorithm>

#include "gui/win32/window_dpi.h"

namespace quibex {

void VerticalScroller::set(HWND window, int content_height, int view_height) {
    content_ = content_height;
    view_ = view_height;
    const bool needed = content_ > view_;
    ShowScrollBar(window, SB_VERT, needed ? TRUE : FALSE);
    if (!needed) {
        // With everything in view, an old offset would leave the content shifted.
        offset_ = 0;
        return;
    }
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range includes its last value, and the thumb stops at nMax - nPage + 1. Content of 1000
    // in a view of 600 gives 999 - 600 + 1 = 400, the same limit as the clamp below.
    info.nMax = content_ - 1;
    info.nPage = static_cast<UINT>(view_);
    offset_ = std::clamp(offset_, 0, content_ - view_);
    info.nPos = offset_;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

bool VerticalScroller::scroll_to(HWND window, int offset) {
    offset = std::clamp(offset, 0, std::max(0, content_ - view_));
    if (offset == offset_)
        return false;
    offset_ = offset;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = offset_;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    return true;
}

bool VerticalScroller::handle(HWND window, UINT message, WPARAM wparam) {
    if (content_ <= view_)
        return false;
    const int line = std::max(1, view_ / 10);
    if (message == WM_MOUSEWHEEL) {
        const int delta = GET_WHEEL_DELTA_WPARAM(wparam);
        // One notch is WHEEL_DELTA and moves three lines: in a view of 600 a line is 60, so a
        // notch up goes back 180. Multiplying before dividing keeps the part notches of fine
        // wheels.
        return scroll_to(window, offset_ - delta * 3 * line / WHEEL_DELTA);
    }
    if (message != WM_VSCROLL)
        return false;
    switch (LOWORD(wparam)) {
        case SB_LINEUP:
            return scroll_to(window, offset_ - line);
        case SB_LINEDOWN:
            return scroll_to(window, offset_ + line);
        case SB_PAGEUP:
            return scroll_to(window, offset_ - view_);
        case SB_PAGEDOWN:
            return scroll_to(window, offset_ + view_);
        case SB_TOP:
            return scroll_to(window, 0);
        case SB_BOTTOM:
            // Lies beyond the last offset; scroll_to clamps it.
            return scroll_to(window, content_);
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The message carries only 16 bits of the thumb's position, while nTrackPos holds all
            // 32.
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(window, SB_VERT, &info);
            return scroll_to(window, info.nTrackPos);
        }
        default:
            return false;
    }
}

bool VerticalScroller::reveal(HWND window, int top, int bottom) {
    if (top < offset_)
        return scroll_to(window, top);
    // Scrolls just far enough: in a view of 600 at offset 0, a bottom of 650 leads to offset 50.
    if (bottom > offset_ + view_)
        return scroll_to(window, bottom - view_);
    return false;
}

int fit_window_to_work_area(HWND window, int width, int height, int dpi, POINT centred,
                            VerticalScroller& scroller) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        work = monitor.rcWork;
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const RECT frame = frame_for_client(width, height, style, dpi);
    const FrameExtents extents{-frame.left, -frame.top, frame.right - width, frame.bottom - height};
    const int bar = system_metric_at(SM_CXVSCROLL, dpi);
    const WindowFit fit = fit_to_work_area(
        width, height, extents,
        {work.left, work.top, work.right - work.left, work.bottom - work.top}, bar);
    // The bar first: it takes its width from the client area, which the sizing then restores.
    scroller.set(window, height, fit.client_height);
    // A visible bar lies outside the client area, so its width comes off the width asked for.
    size_client_area(window, fit.scrolls_vertically ? fit.client_width - bar : fit.client_width,
                     fit.client_height, dpi);
    // Measured after the sizing, because the real frame may differ from the calculated one.
    RECT outer{};
    GetWindowRect(window, &outer);
    const int outer_width = outer.right - outer.left;
    const int outer_height = outer.bottom - outer.top;
    const bool centred_fits = centred.x >= work.left && centred.y >= work.top &&
                              centred.x + outer_width <= work.right &&
                              centred.y + outer_height <= work.bottom;
    const POINT place =
        centred_fits && !fit.scrolls_vertically ? centred : POINT{fit.outer.x, fit.outer.y};
    SetWindowPos(window, nullptr, place.x, place.y, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    return fit.client_height;
}

}  // namespace quibex
