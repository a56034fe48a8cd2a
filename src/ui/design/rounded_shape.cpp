#include "ui/design/rounded_shape.h"

#include <algorithm>
#include <cmath>

namespace quibex::design {

namespace {

// Signed distance from the point (x, y) to the edge of a rounded rectangle from (left, top)
// of size w x h: negative inside.
double distance_to(double x, double y, double left, double top, double w, double h, double r) {
    r = std::clamp(r, 0.0, std::min(w, h) / 2);
    const double qx = std::abs(x - (left + w / 2)) - w / 2 + r;
    const double qy = std::abs(y - (top + h / 2)) - h / 2 + r;
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    const double inside = std::min(std::max(qx, qy), 0.0);
    return outside + inside - r;
}

// The share of a pixel a shape covers, from the distance of the pixel's centre to its edge: a
// straight edge on a pixel boundary covers its pixels wholly or not at all.
double covered(double distance) {
    return std::clamp(0.5 - distance, 0.0, 1.0);
}

}  // namespace

RoundedShape::RoundedShape(int width, int height, double radius, double edge_width)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      radius_(std::max(radius, 0.0)),
      edge_width_(std::max(edge_width, 0.0)) {}

Coverage RoundedShape::at(int x, int y) const {
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    Coverage c;
    c.shape = covered(distance_to(cx, cy, 0, 0, width_, height_, radius_));
    if (edge_width_ <= 0 || c.shape <= 0)
        return c;
    const double inner_w = width_ - 2 * edge_width_;
    const double inner_h = height_ - 2 * edge_width_;
    double inner = 0;
    if (inner_w > 0 && inner_h > 0)
        inner = covered(
            distance_to(cx, cy, edge_width_, edge_width_, inner_w, inner_h, radius_ - edge_width_));
    c.edge = std::max(c.shape - inner, 0.0);
    return c;
}

std::uint32_t blend_pixel(std::uint32_t under, std::uint32_t fill, std::uint32_t edge,
                          Coverage coverage) {
    const double inner = coverage.shape - coverage.edge;
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double value = ((under >> shift) & 0xff) * (1 - coverage.shape) +
                             ((edge >> shift) & 0xff) * coverage.edge +
                             ((fill >> shift) & 0xff) * inner;
        out |= static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L)) << shift;
    }
    return out;
}

}  // namespace quibex::design
