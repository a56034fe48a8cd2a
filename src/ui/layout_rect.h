#pragma once

namespace quibex {

// A rectangle in pixels: a place in a window's layout, a monitor's work area or a window's
// outer rectangle on the desktop.
struct LayoutRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int bottom() const { return y + height; }
    int right() const { return x + width; }
    bool operator==(const LayoutRect&) const = default;
};

}  // namespace quibex
